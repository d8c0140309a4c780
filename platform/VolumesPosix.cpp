/*
 * Lists the mounted file systems that count as volumes, with type and label, and adds labelled
 * folders given for tests. MountedVolumes parses /proc/self/mounts, classifies an entry by file
 * system type and source device, and finds its label by comparing real device paths with those
 * DeviceLabels read from /dev/disk/by-label. ListVolumes adds the PC_EXTRA_VOLUMES entries,
 * converts both from UTF-8 to the system code page and then copies in the AddTestVolume entries
 * under their lock. VolumeLabel makes a fresh listing on each call.
 */
#include "platform/Volumes.h"

#include "platform/CodePage.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Guards gTestVolumes only; the mount table and the environment are read without it.
std::mutex gTestVolumesLock;
std::vector<Volume> gTestVolumes;

// /proc/self/mounts writes space, tab, newline and backslash as octal escapes.
std::string DecodeMountField(const char* field) {
    std::string out;
    for (const char* p = field; *p != '\0'; ++p) {
        // The tests stop at the first mismatch, so a backslash near the end never reads past the
        // terminator. Example: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space; a first digit up to 3
        // keeps the value within one byte.
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' &&
            p[3] <= '7') {
            out += static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
            p += 3;
        } else {
            out += *p;
        }
    }
    return out;
}

// udev writes unsafe characters of a label as \xHH.
std::string DecodeLabel(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // i + 3 must still be an index of name: in \x20, of size 4, i = 0 passes and the digits
        // give 32, a space. An incomplete escape is copied as it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Stored mount points and the one VolumeLabel looks for both pass through here, so a plain string
// comparison matches /media/x with /media/x/.
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

bool IsNetworkType(const std::string& type) {
    static const char* const kTypes[] = {"nfs",  "nfs4",      "cifs",       "smb3",      "smbfs", "ncpfs",
                                         "afs",  "ceph",      "glusterfs",  "9p",        "davfs", "fuse.sshfs",
                                         "fuse.davfs", "fuse.rclone", "fuse.glusterfs"};
    for (const char* known : kTypes) {
        if (type == known) {
            return true;
        }
    }
    return false;
}

bool IsOpticalType(const std::string& type) {
    return type == "iso9660" || type == "udf";
}

// Reads a small sysfs number; -1 when it cannot be read.
int ReadSysNumber(const std::string& path) {
    FILE* stream = std::fopen(path.c_str(), "re");
    if (!stream) {
        return -1;
    }
    int value = -1;
    if (std::fscanf(stream, "%d", &value) != 1) {
        value = -1;
    }
    std::fclose(stream);
    return value;
}

// The kind of a block device: optical drives are named sr*; a device (or the
// disk a partition belongs to) whose sysfs entry says "removable" is one.
VolumeType BlockDeviceType(const std::string& device) {
    const size_t slash = device.rfind('/');
    const std::string name = device.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.compare(0, 2, "sr") == 0) {
        return VolumeType::kCdRom;
    }
    const std::string entry = RealPath("/sys/class/block/" + name);
    if (!entry.empty()) {
        // A partition's sysfs folder lies inside its disk's: sda1 has no removable entry of its
        // own, but the parent sda has. A whole disk answers by the first read.
        if (ReadSysNumber(entry + "/removable") == 1 || ReadSysNumber(entry + "/../removable") == 1) {
            return VolumeType::kRemovable;
        }
    }
    return VolumeType::kFixed;
}

// Label of each block device: real device path -> label.
std::vector<std::pair<std::string, std::string>> DeviceLabels() {
    std::vector<std::pair<std::string, std::string>> labels;
    const std::string folder = "/dev/disk/by-label/";
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        return labels;
    }
    while (const struct dirent* item = ::readdir(directory)) {
        if (item->d_name[0] == '.') {
            continue;
        }
        // The entries are symbolic links, for example to ../../sda1; resolving them gives paths
        // that MountedVolumes can compare with the resolved source of a mount.
        const std::string device = RealPath(folder + item->d_name);
        if (!device.empty()) {
            labels.emplace_back(device, DecodeLabel(item->d_name));
        }
    }
    ::closedir(directory);
    return labels;
}

// Mounted volumes with native (UTF-8) texts.
std::vector<Volume> MountedVolumes() {
    std::vector<Volume> volumes;
    FILE* stream = std::fopen("/proc/self/mounts", "re");
    if (!stream) {
        return volumes;
    }
    const auto labels = DeviceLabels();
    char line[3 * PATH_MAX];
    while (std::fgets(line, sizeof line, stream)) {
        char source[PATH_MAX];
        char target[PATH_MAX];
        char type[256];
        // The widths leave room for the terminator in each buffer. Splitting at blanks works
        // because blanks inside a name are still escaped here, so decoding has to come afterwards.
        if (std::sscanf(line, "%4095s %4095s %255s", source, target, type) != 3) {
            continue;
        }
        const std::string device = DecodeMountField(source);
        Volume volume;
        volume.fMountPoint = WithSlash(DecodeMountField(target));
        const std::string fsType = type;
        // Tested before the /dev/ prefix because a network source such as server:/share names no
        // device and would otherwise be dropped below.
        if (IsNetworkType(fsType)) {
            volume.fType = VolumeType::kNetwork;
        } else if (device.compare(0, 5, "/dev/") == 0) {
            volume.fType = IsOpticalType(fsType) ? VolumeType::kCdRom : BlockDeviceType(RealPath(device));
            const std::string real = RealPath(device);
            for (const auto& [labelDevice, label] : labels) {
                if (labelDevice == real) {
                    volume.fLabel = label;
                    break;
                }
            }
        } else if (volume.fMountPoint != "/") {
            // Only the root is kept without a /dev/ source, as an overlay root still holds files;
            // it stays kFixed and has no label.
            continue; // a kernel or memory file system
        }
        bool replaced = false;
        for (Volume& known : volumes) {
            if (known.fMountPoint == volume.fMountPoint) {
                known = volume; // mounted over: the top one is what is seen
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            volumes.push_back(std::move(volume));
        }
    }
    std::fclose(stream);
    return volumes;
}

// PC_EXTRA_VOLUMES: LABEL=/path entries separated by ':'.
std::vector<Volume> EnvironmentVolumes() {
    std::vector<Volume> volumes;
    const char* value = std::getenv("PC_EXTRA_VOLUMES");
    if (!value) {
        return volumes;
    }
    const std::string text = value;
    size_t start = 0;
    // For A=/x:B=/y, of size 9, start goes 0, 5, 10 and the loop ends; a trailing ':' yields one
    // more empty item, which the test below drops.
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        const size_t equals = item.find('=');
        // Needs a label before the first '=' and an absolute path after it; other items are
        // skipped without notice. Later '=' characters belong to the path.
        if (equals != std::string::npos && equals > 0 && equals + 1 < item.size() && item[equals + 1] == '/') {
            Volume volume;
            volume.fLabel = item.substr(0, equals);
            volume.fMountPoint = WithSlash(item.substr(equals + 1));
            volumes.push_back(std::move(volume));
        }
        start = end + 1;
    }
    return volumes;
}

void ToSystem(Volume& volume) {
    volume.fMountPoint = FromUtf8(volume.fMountPoint);
    volume.fLabel = FromUtf8(volume.fLabel);
}

} // namespace

std::vector<Volume> ListVolumes() {
    std::vector<Volume> volumes = MountedVolumes();
    for (Volume& volume : EnvironmentVolumes()) {
        volumes.push_back(std::move(volume));
    }
    for (Volume& volume : volumes) {
        ToSystem(volume);
    }
    // The test volumes are kept in the system code page already.
    std::lock_guard<std::mutex> lock(gTestVolumesLock);
    volumes.insert(volumes.end(), gTestVolumes.begin(), gTestVolumes.end());
    return volumes;
}

bool VolumeLabel(const char* mountPoint, std::string* label) {
    if (!mountPoint || mountPoint[0] == '\0') {
        return false;
    }
    const std::string wanted = WithSlash(mountPoint);
    const std::vector<Volume> volumes = ListVolumes();
    for (const Volume& volume : volumes) {
        // The first match wins, so a mounted volume hides a test volume at the same path.
        if (volume.fMountPoint == wanted) {
            *label = volume.fLabel;
            return true;
        }
    }
    return false;
}

void AddTestVolume(const std::string& label, const std::string& path, VolumeType type) {
    Volume volume;
    volume.fLabel = label;
    volume.fMountPoint = WithSlash(path);
    volume.fType = type;
    std::lock_guard<std::mutex> lock(gTestVolumesLock);
    gTestVolumes.push_back(std::move(volume));
}

void ClearTestVolumes() {
    std::lock_guard<std::mutex> lock(gTestVolumesLock);
    gTestVolumes.clear();
}

} // namespace plat
