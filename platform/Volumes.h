#pragma once
// Volumes: the mounted file systems that hold files (those on a block device,
// the network file systems and the root), read from /proc/self/mounts, with
// their labels from /dev/disk/by-label. The root of a volume is its mount
// point. Kernel and memory file systems (proc, sysfs, tmpfs, cgroup...) are
// not volumes.
//
// Test setting: labelled folders can stand in for volumes without mounting
// anything, either through the environment variable PC_EXTRA_VOLUMES
// ("LABEL=/path:LABEL2=/path2", read on every listing) or through
// AddTestVolume. They follow the mounted volumes in the listing.
//
// Texts are in the active system code page. Mount points end in '/'.
// Threads: any thread may call these; the test volumes are kept under a lock.

#include <string>
#include <vector>

namespace plat {

enum class VolumeType {
    kFixed,     // a local disk
    kRemovable, // a removable disk (memory stick, card, diskette)
    kCdRom,     // an optical disc
    kNetwork,   // a network file system
};

struct Volume {
    std::string fMountPoint; // ends in '/'
    std::string fLabel;      // empty when the volume has none
    VolumeType fType = VolumeType::kFixed;
};

// The volumes in mount order (a mount point mounted over keeps its place and
// shows the file system on top), then the test volumes in the order added:
// those of PC_EXTRA_VOLUMES first.
std::vector<Volume> ListVolumes();

// The label of the volume mounted at mountPoint (with or without the final
// '/'); false when no volume is mounted there.
bool VolumeLabel(const char* mountPoint, std::string* label);

// Adds a labelled folder as a volume of the given type; the path is made to end
// in '/'. For tests.
void AddTestVolume(const std::string& label, const std::string& path, VolumeType type = VolumeType::kFixed);
// Removes the volumes added by AddTestVolume.
void ClearTestVolumes();

} // namespace plat
