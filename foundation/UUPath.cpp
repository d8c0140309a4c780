/*
 * Builds, tests, splits and resolves native paths over the platform layer, walks directories and
 * looks up volumes. UUDirectory::Set is the gate for directories: it keeps only rooted text and
 * adds the final '/', and the splitting and joining code relies on that form. UUJoinPath turns a
 * directory and a name into the path handed to the platform calls. UUResolvePath reduces both
 * relative notations to one colon text and enters it step by step through UUSplitDirectory and
 * UUMakeSubdirectoryPath. The walks and the volume search push entries to a processor whose false
 * result ends them.
 */
#include "foundation/UUPath.h"

#include "foundation/UUText.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Volumes.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

// True when a and b are equal ignoring case, as the code page's own case
// conversion sees it (each character converted alone).
bool EqualIgnoringCase(const char* a, const char* b) {
    // UUToUpper works in place, so both texts are copied first; neither pointer may be null.
    std::string upperA(a);
    std::string upperB(b);
    if (upperA.size() != upperB.size()) {
        return false;
    }
    UUToUpper(upperA.data());
    UUToUpper(upperB.data());
    return upperA == upperB;
}

// Sets a name from a piece of text; false when it does not fit.
bool SetPiece(UUPathName& name, const char* text, size_t length) {
    // The length leaves out the terminating NUL, so a piece of exactly kUUPathCapacity bytes is
    // already one too long.
    if (length >= kUUPathCapacity) {
        name.Clear();
        return false;
    }
    // The piece usually lies inside a longer text and has no NUL of its own; the temporary string
    // supplies it.
    return name.Set(std::string(text, length).c_str());
}

// Differs from the name form in what Set adds: the piece must start at the root, and one without a
// final '/' needs room for one more byte.
bool SetPiece(UUDirectory& directory, const char* text, size_t length) {
    if (length >= kUUPathCapacity) {
        directory.Clear();
        return false;
    }
    return directory.Set(std::string(text, length).c_str());
}

// A size of 3,000,000,000 becomes 2,147,483,647 instead of wrapping to a negative number, which
// callers would confuse with the -1 that means no size.
int32_t ClampSize(int64_t size) {
    return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

} // namespace

// ----------------------------------------------------------------------------
// UUPathName and UUDirectory

bool UUPathName::Set(const char* text) {
    if (text == fText) {
        return true;
    }
    if (!UUCopyString(text, fText, kUUPathCapacity)) {
        Clear();
        return false;
    }
    return true;
}

// Counted anew on each call, and in bytes: a double-byte character counts as two.
uint32_t UUPathName::Length() const {
    return static_cast<uint32_t>(std::strlen(fText));
}

// Null and relative text give 0, which is how UUDirectory::Set recognises text it must refuse.
uint32_t UURootLength(const char* text) {
    return text && text[0] == kUUPathSeparator ? 1 : 0;
}

// "/usr" has 4 bytes and no final '/', so 5 bytes and the NUL are stored as "/usr/"; "usr" is
// refused. Apart from this object's own Text(), the text must not lie in this buffer, because the
// buffer is cleared before the text is read.
bool UUDirectory::Set(const char* text) {
    if (text == fText) {
        return IsSet();
    }
    Clear();
    if (!text || text[0] == '\0' || UURootLength(text) == 0) {
        return false;
    }
    const size_t length = std::strlen(text);
    // A '/' is never the second byte of a double-byte character, so the last
    // byte tells whether the text ends in one.
    const bool addSeparator = text[length - 1] != kUUPathSeparator;
    // Counts the separator still to be added; the comparison is >= because the NUL needs the last
    // byte.
    if (length + (addSeparator ? 1 : 0) >= kUUPathCapacity) {
        return false;
    }
    std::memcpy(fText, text, length);
    if (addSeparator) {
        fText[length] = kUUPathSeparator;
        fText[length + 1] = '\0';
    } else {
        fText[length] = '\0';
    }
    return true;
}

uint32_t UUDirectory::Length() const {
    return static_cast<uint32_t>(std::strlen(fText));
}

// The empty case is settled first, so an unset directory equals only another unset one.
bool UUDirectory::operator==(const UUDirectory& other) const {
    if (!IsSet() || !other.IsSet()) {
        return IsSet() == other.IsSet();
    }
    return EqualIgnoringCase(fText, other.fText);
}

// ----------------------------------------------------------------------------
// Files and directories

bool UUDirectoryExists(const UUDirectory& directory) {
    // The IsSet test comes first, so an empty text is never handed to the platform.
    return directory.IsSet() && plat::IsDirectory(directory.Text());
}

bool UUIsRootDirectory(const UUDirectory& directory) {
    // The stored form makes the length enough: "/" has length 1, equal to its root length, while
    // "/a/" has 3.
    return UUDirectoryExists(directory) && directory.Length() == UURootLength(directory.Text());
}

// The path is cleared before the name is read, so the name must not point into that same path
// object. A null or empty name gives the directory's own path with its final '/'; functions that
// need a real entry therefore test the name before calling.
bool UUJoinPath(UUPathName& path, const UUDirectory& directory, const char* name) {
    path.Clear();
    if (!UUDirectoryExists(directory)) {
        return false;
    }
    const size_t directoryLength = directory.Length();
    const size_t nameLength = name ? std::strlen(name) : 0;
    if (directoryLength + nameLength >= kUUPathCapacity) {
        return false;
    }
    std::string joined(directory.Text(), directoryLength);
    if (name) {
        joined += name;
    }
    return path.Set(joined.c_str()) && path.IsSet();
}

bool UUFileExists(const UUDirectory& directory, const char* name) {
    UUPathName path;
    if (!name || name[0] == '\0' || !UUJoinPath(path, directory, name)) {
        return false;
    }
    plat::FileInfo info;
    return plat::GetFileInfo(path.Text(), &info) == 0 && !info.fIsDirectory;
}

bool UUIsReadOnlyFile(const UUDirectory& directory, const char* name) {
    UUPathName path;
    if (!UUJoinPath(path, directory, name)) {
        return false;
    }
    plat::FileInfo info;
    return plat::GetFileInfo(path.Text(), &info) == 0 && info.fReadOnly;
}

bool UUGetFileSize(const UUDirectory& directory, const char* name, int32_t& size) {
    // Set before any check, so each failure return leaves -1 and not a stale size.
    size = -1;
    UUPathName path;
    if (!name || name[0] == '\0' || !UUJoinPath(path, directory, name)) {
        return false;
    }
    plat::FileInfo info;
    if (plat::GetFileInfo(path.Text(), &info) != 0 || info.fIsDirectory) {
        return false;
    }
    size = ClampSize(info.fSize);
    return true;
}

// The joined path is complete before out is written, so out may be the same object as directory.
bool UUMakeSubdirectoryPath(const UUDirectory& directory, const char* name, UUDirectory& out) {
    UUPathName path;
    if (!name || name[0] == '\0' || !UUJoinPath(path, directory, name) || !out.Set(path.Text()) ||
        !UUDirectoryExists(out)) {
        out.Clear();
        return false;
    }
    return true;
}

bool UUCreateSubdirectory(const UUDirectory& directory, const char* name, UUDirectory& out) {
    // Cleared before the directory is read, so here out must be a different object from directory.
    out.Clear();
    UUPathName path;
    if (!name || name[0] == '\0' || !UUJoinPath(path, directory, name)) {
        return false;
    }
    if (plat::MakeDirectory(path.Text()) != 0) {
        return false;
    }
    return out.Set(path.Text());
}

bool UUDeleteFile(const UUDirectory& directory, const char* name) {
    UUPathName path;
    if (!name || name[0] == '\0' || !UUJoinPath(path, directory, name)) {
        return false;
    }
    const int error = plat::DeleteFile(path.Text());
    // ENOENT counts as success because the wanted state, no such file, is already reached.
    return error == 0 || error == ENOENT;
}

bool UURenameFile(const UUDirectory& directory, const char* oldName, const char* newName) {
    UUPathName from;
    UUPathName to;
    if (!oldName || oldName[0] == '\0' || !newName || newName[0] == '\0' || !UUJoinPath(from, directory, oldName) ||
        !UUJoinPath(to, directory, newName)) {
        return false;
    }
    return plat::RenameFile(from.Text(), to.Text()) == 0;
}

// Both outputs are cleared before the directory is read, so parent must not be the same object as
// directory; callers that climb use a separate parent and copy it back.
bool UUSplitDirectory(const UUDirectory& directory, UUPathName& name, UUDirectory& parent) {
    name.Clear();
    parent.Clear();
    if (!UUDirectoryExists(directory)) {
        return false;
    }
    const char* text = directory.Text();
    const size_t length = directory.Length();
    const size_t rootLength = UURootLength(text);
    if (length == rootLength) {
        // The parent stays empty although the result is true. Loops that climb must test
        // parent.IsSet() to notice the top.
        return name.Set(text);
    }
    // The last component lies between the separator before the final one and
    // the final one ('/' is never part of a double-byte character).
    size_t separator = length - 1;
    // For "/a/bc/" (length 6) separator goes from 5 down to 3, where text[2] is '/'. The name is
    // then the 6 - 1 - 3 = 2 bytes "bc" and the parent the first 3 bytes, "/a/".
    while (separator > 0 && text[separator - 1] != kUUPathSeparator) {
        --separator;
    }
    // The parent must keep at least the root: "/a/" splits at 1 into "a" and "/".
    if (separator < rootLength) {
        separator = rootLength;
    }
    if (!SetPiece(name, text + separator, length - 1 - separator) || !SetPiece(parent, text, separator)) {
        name.Clear();
        parent.Clear();
        return false;
    }
    return true;
}

bool UUSplitPath(const char* fullPath, UUDirectory& directory, UUPathName& name) {
    directory.Clear();
    name.Clear();
    if (!fullPath || fullPath[0] == '\0') {
        return false;
    }
    // The whole text is tried as a directory first, so "/a/b" gives "/a/b/" and no name when b is
    // a directory, but "/a/" and "b" otherwise. In the second case b itself need not exist.
    UUDirectory whole;
    if (whole.Set(fullPath) && UUDirectoryExists(whole)) {
        directory = whole;
        return true;
    }
    const char* lastSeparator = std::strrchr(fullPath, kUUPathSeparator);
    if (!lastSeparator) {
        return false;
    }
    // The + 1 keeps the separator in the directory part. For "/b" that makes the length 1, the
    // root, rather than an empty text.
    const size_t directoryLength = static_cast<size_t>(lastSeparator - fullPath) + 1;
    if (!SetPiece(directory, fullPath, directoryLength) || !UUDirectoryExists(directory) ||
        !name.Set(lastSeparator + 1)) {
        directory.Clear();
        name.Clear();
        return false;
    }
    return true;
}

namespace {

// Converts a dot-form relative path ("./a", "../b/c") to the colon form. False
// for a component that starts with a dot other than "." and "..", for an empty
// component, and for a component holding ':' (the colon form could not carry
// it).
bool DotFormToColonForm(const char* path, std::string& colonForm) {
    // "../b/c" becomes ":b:c:" and "./a" becomes "a:". Each name carries its own closing ':', so a
    // ':' met where a name could start means one level up: "./a/../b" gives "a::b:".
    colonForm.clear();
    const char* start = path;
    for (;;) {
        const char* end = std::strchr(start, kUUPathSeparator);
        const size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
        const std::string component(start, length);
        if (component.empty() || component.find(':') != std::string::npos) {
            return false;
        }
        if (component == "..") {
            colonForm += ':';
        } else if (component[0] == '.') {
            if (component != ".") {
                return false;
            }
        } else {
            colonForm += component;
            colonForm += ':';
        }
        // The last component has been handled. A path ending in '/' does not get here: its last
        // component is empty and was refused above.
        if (!end) {
            return true;
        }
        start = end + 1;
    }
}

} // namespace

bool UUResolvePath(const char* path, const UUDirectory& base, UUDirectory& directory, UUPathName& name) {
    directory.Clear();
    name.Clear();
    // Null and empty paths also take this branch, and UUSplitPath refuses them.
    if (!path || (path[0] != ':' && path[0] != '.')) {
        return UUSplitPath(path, directory, name);
    }
    if (!UUDirectoryExists(base)) {
        return false;
    }
    std::string colonForm;
    if (path[0] == ':') {
        // The first ':' only marks the form and is dropped: ":a:b" is read as "a:b", and "::a" as
        // ":a", which goes up once.
        colonForm = path + 1;
    } else if (!DotFormToColonForm(path, colonForm)) {
        return false;
    }

    // The work is done on local copies, so a failure halfway leaves the outputs empty as they were
    // cleared at the start.
    UUDirectory current = base;
    UUPathName fileName;
    size_t i = 0;
    // With base "/x/y/" and ":b:c:", the first ':' moves up to "/x/"; b, if a subdirectory, is
    // entered and i jumps to 3; c, if not one, ends at 5, the size, and becomes the file name.
    while (i < colonForm.size()) {
        if (colonForm[i] == ':') {
            UUPathName component;
            UUDirectory parent;
            // At the root the split succeeds but gives an empty parent, hence the second test.
            if (!UUSplitDirectory(current, component, parent) || !parent.IsSet()) {
                return false; // at a root
            }
            current = parent;
            ++i;
            continue;
        }
        const size_t end = colonForm.find(':', i);
        const size_t length = (end == std::string::npos ? colonForm.size() : end) - i;
        const std::string component = colonForm.substr(i, length);
        UUDirectory sub;
        if (UUMakeSubdirectoryPath(current, component.c_str(), sub)) {
            current = sub;
            // The name's own ':' separates it from what follows.
            i = end == std::string::npos ? colonForm.size() : end + 1;
            continue;
        }
        // Not a subdirectory: the file name, which must come last.
        const size_t after = end == std::string::npos ? colonForm.size() : end + 1;
        // One closing ':' after the file name is accepted, since the dot form produces it;
        // anything beyond that means the path goes on below something that is not a directory.
        if (after != colonForm.size() || !fileName.Set(component.c_str())) {
            return false;
        }
        i = after;
    }
    directory = current;
    // Empty when every component was a directory. A name set here has not been checked for
    // existence.
    name = fileName;
    return true;
}

// ----------------------------------------------------------------------------
// Special folders

bool UUGetProgramDirectoryAndName(UUDirectory& directory, UUPathName& name) {
    directory.Clear();
    name.Clear();
    const std::string path = plat::ProgramPath();
    const size_t separator = path.rfind(kUUPathSeparator);
    // The piece includes the separator, so a program directly under the root still gets "/" as its
    // directory.
    if (separator == std::string::npos || !SetPiece(directory, path.c_str(), separator + 1) ||
        !UUDirectoryExists(directory) || !name.Set(path.c_str() + separator + 1)) {
        directory.Clear();
        name.Clear();
        return false;
    }
    return true;
}

bool UUGetProgramDirectory(UUDirectory& directory) {
    UUPathName name;
    return UUGetProgramDirectoryAndName(directory, name);
}

namespace {

// The text is stored without UUDirectory's form, so a final '/' is not guaranteed; a caller that
// wants to join names to it must first make a UUDirectory of it.
bool SetFolderText(UUPathName& path, const std::string& text) {
    if (text.empty() || !path.Set(text.c_str())) {
        path.Clear();
        return false;
    }
    return true;
}

} // namespace

bool UUGetCurrentDirectory(UUPathName& path) {
    return SetFolderText(path, plat::CurrentFolder());
}

bool UUGetTempDirectory(UUPathName& path) {
    return SetFolderText(path, plat::TempFolder());
}

// Files that the programs keep in the system folder (shared ini files) live
// in the user's settings folder, beside the typed settings store.
bool UUGetWindowsDirectory(UUPathName& path) {
    return SetFolderText(path, plat::IniFolder());
}

bool UUSetCurrentDirectory(const UUDirectory& directory) {
    return directory.IsSet() && plat::SetCurrentFolder(directory.Text()) == 0;
}

bool UUGetDesktopDirectory(UUDirectory& directory) {
    const std::string folder = plat::DesktopFolder();
    if (folder.empty() || !directory.Set(folder.c_str())) {
        directory.Clear();
        return false;
    }
    return true;
}

bool UUGetShortPath(const UUDirectory& directory, UUPathName& path) {
    path.Clear();
    // The text keeps its final '/'.
    return UUDirectoryExists(directory) && path.Set(directory.Text());
}

bool UUGetShortPath(const UUDirectory& directory, const char* name, UUPathName& path) {
    return UUJoinPath(path, directory, name);
}

// ----------------------------------------------------------------------------
// Walks

bool UUWalkDirectory(const UUDirectory& directory, UUDirectoryEntryProcessor& processor) {
    if (!UUDirectoryExists(directory)) {
        return false;
    }
    plat::DirectorySearch search;
    if (search.Open(directory.Text(), "*", plat::NameCase::kSensitive) != 0) {
        return true; // nothing could be listed: nothing found
    }
    plat::DirectoryEntry found;
    while (search.Next(&found)) {
        UUDirectoryEntry entry;
        // An entry whose name does not fit is passed over and the walk goes on, since a cut name
        // would name another file.
        if (!entry.fName.Set(found.fName.c_str())) {
            continue;
        }
        entry.fIsFile = !found.fIsDirectory;
        entry.fIsLink = found.fIsSymbolicLink;
        entry.fSize = found.fIsDirectory ? -1 : ClampSize(found.fSize);
        entry.fDateTime = found.fIsDirectory ? 0 : plat::DosDateTime(found.fLastWrite);
        if (!processor.Visit(entry)) {
            return false;
        }
    }
    return true;
}

bool RecursiveDirectoryEntryProcessor::Walk(const UUDirectory& start) {
    // A walk that was stopped leaves its unvisited directories in the queue; they must not become
    // part of this one.
    fQueue.Clear();
    fQueue.PushBack(start);
    bool going = true;
    while (going && fQueue.Count() > 0) {
        // The directory stays at the front while it is walked, because Visit takes it from there
        // to build paths and to tell VisitFile where the file is. Popping it before the call would
        // pair the entries with the wrong directory.
        going = UUWalkDirectory(fQueue.Front(), *this);
        fQueue.PopFront();
    }
    return going;
}

bool RecursiveDirectoryEntryProcessor::Visit(const UUDirectoryEntry& entry) {
    if (entry.fIsFile) {
        // A linked file returns true: it is skipped, and the walk continues.
        return entry.fIsLink ? true : VisitFile(fQueue.Front(), entry);
    }
    UUDirectory sub;
    // A subdirectory whose path does not fit, or that is already gone, is only left out; it does
    // not stop the walk.
    if (UUMakeSubdirectoryPath(fQueue.Front(), entry.fName.Text(), sub) && !plat::IsSymbolicLink(sub.Text())) {
        fQueue.PushBack(sub);
    }
    return true;
}

// ----------------------------------------------------------------------------
// Volumes

FSMatchVolumeName::FSMatchVolumeName(const char* labelWanted) {
    fLabelWanted.Set(labelWanted);
}

// False means found here: it ends the enumeration at the first match, so a later volume with the
// same label cannot replace the root.
bool FSMatchVolumeName::Visit(const UUVolumeEntry& entry) {
    if (!EqualIgnoringCase(entry.fLabel.Text(), fLabelWanted.Text())) {
        return true;
    }
    fRootFound = entry.fRoot;
    return false;
}

bool UUEnumerateVolumes(UUVolumeEntryProcessor& processor) {
    const std::vector<plat::Volume> volumes = plat::ListVolumes();
    if (volumes.empty()) {
        return false;
    }
    // Local volumes first, then network volumes; removable ones never.
    for (int pass = 0; pass < 2; ++pass) {
        for (const plat::Volume& volume : volumes) {
            const bool network = volume.fType == plat::VolumeType::kNetwork;
            // Pass 0 has (pass == 1) false and so skips network volumes; pass 1 skips the others.
            // The list's own order is kept within each pass.
            if (volume.fType == plat::VolumeType::kRemovable || network != (pass == 1)) {
                continue;
            }
            UUVolumeEntry entry;
            // A volume whose mount point or label cannot be stored is left out, and the
            // enumeration goes on.
            if (!entry.fRoot.Set(volume.fMountPoint.c_str()) || !entry.fLabel.Set(volume.fLabel.c_str())) {
                continue;
            }
            if (!processor.Visit(entry)) {
                return false;
            }
        }
    }
    return true;
}

bool UUFindVolumeByLabel(const char* label, UUDirectory& root) {
    root.Clear();
    if (!label) {
        return false;
    }
    FSMatchVolumeName match(label);
    // The result is not used: false comes both from a match and from an empty volume list. Whether
    // a root was stored decides.
    UUEnumerateVolumes(match);
    root = match.RootFound();
    return root.IsSet();
}

bool UUVolumeLabelOfPath(const UUDirectory& directory, UUPathName& label) {
    label.Clear();
    if (!UUDirectoryExists(directory)) {
        return false;
    }
    // Walk up until a volume's root is reached; "/" is always one.
    UUDirectory current = directory;
    // Each turn either returns or drops one component, so the loop ends at the root at the latest.
    // Starting at the directory itself and going upwards makes the nearest volume win over one
    // that contains it.
    for (;;) {
        std::string text;
        if (plat::VolumeLabel(current.Text(), &text)) {
            return label.Set(text.c_str());
        }
        UUPathName component;
        UUDirectory parent;
        if (!UUSplitDirectory(current, component, parent) || !parent.IsSet()) {
            return false;
        }
        current = parent;
    }
}
