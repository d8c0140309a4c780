/*
 * Checks how the platform layer lists volumes: the mounted ones, those added by a program call and
 * those named in the environment variable PC_EXTRA_VOLUMES. The added volumes and the variable
 * belong to the whole process, so the fixture clears both before and after each test. Lookups
 * compare mount points exactly, so they rely on the closing slash that listed volumes carry.
 */
#include "platform/Volumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

class Volumes : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ClearTestVolumes();
        ::unsetenv("PC_EXTRA_VOLUMES");
    }
    void TearDown() override {
        plat::ClearTestVolumes();
        ::unsetenv("PC_EXTRA_VOLUMES");
    }

    // The result points into the vector passed in. With a temporary vector it may be compared with
    // null but not dereferenced afterwards.
    static const plat::Volume* Find(const std::vector<plat::Volume>& volumes, const std::string& mountPoint) {
        const auto it = std::find_if(volumes.begin(), volumes.end(),
                                     [&](const plat::Volume& v) { return v.fMountPoint == mountPoint; });
        return it == volumes.end() ? nullptr : &*it;
    }
};

TEST_F(Volumes, TheRootIsAlwaysAVolumeAndKernelFileSystemsAreNot) {
    const auto volumes = plat::ListVolumes();
    EXPECT_NE(Find(volumes, "/"), nullptr);
    EXPECT_EQ(Find(volumes, "/proc/"), nullptr);
    EXPECT_EQ(Find(volumes, "/sys/"), nullptr);
    for (const plat::Volume& volume : volumes) {
        EXPECT_EQ(volume.fMountPoint.back(), '/') << volume.fMountPoint;
    }
}

TEST_F(Volumes, TestVolumesFollowTheMountedOnes) {
    // One path lacks the closing slash and the other has it; both are listed with exactly one. A
    // type left out means kFixed.
    plat::AddTestVolume("PC_DISC", "/tmp/pc-volume-a");
    plat::AddTestVolume("NET", "/tmp/pc-volume-b/", plat::VolumeType::kNetwork);
    const auto volumes = plat::ListVolumes();
    ASSERT_GE(volumes.size(), 2u);
    // What is mounted differs from machine to machine, so the entries are counted from the end.
    const plat::Volume& a = volumes[volumes.size() - 2];
    const plat::Volume& b = volumes.back();
    EXPECT_EQ(a.fMountPoint, "/tmp/pc-volume-a/");
    EXPECT_EQ(a.fLabel, "PC_DISC");
    EXPECT_EQ(a.fType, plat::VolumeType::kFixed);
    EXPECT_EQ(b.fMountPoint, "/tmp/pc-volume-b/");
    EXPECT_EQ(b.fType, plat::VolumeType::kNetwork);

    std::string label;
    EXPECT_TRUE(plat::VolumeLabel("/tmp/pc-volume-a", &label));
    EXPECT_EQ(label, "PC_DISC");
    EXPECT_FALSE(plat::VolumeLabel("/tmp/pc-volume-c/", &label));

    plat::ClearTestVolumes();
    EXPECT_EQ(Find(plat::ListVolumes(), "/tmp/pc-volume-a/"), nullptr);
}

TEST_F(Volumes, EnvironmentSettingAddsLabelledFolders) {
    ::setenv("PC_EXTRA_VOLUMES", "ONE=/tmp/pc-env-1:broken:=/tmp/no-label:TWO=relative:THREE=/tmp/pc-env-3/", 1);
    // The setting splits at colons into five entries. "broken" has no equals sign, the next has an
    // empty label and TWO has a relative path, which leaves ONE and THREE in the order written.
    plat::AddTestVolume("ADDED", "/tmp/pc-added");
    const auto volumes = plat::ListVolumes();
    ASSERT_GE(volumes.size(), 3u);
    const size_t n = volumes.size();
    EXPECT_EQ(volumes[n - 3].fLabel, "ONE");
    EXPECT_EQ(volumes[n - 3].fMountPoint, "/tmp/pc-env-1/");
    EXPECT_EQ(volumes[n - 2].fLabel, "THREE");
    EXPECT_EQ(volumes[n - 2].fMountPoint, "/tmp/pc-env-3/");
    EXPECT_EQ(volumes[n - 1].fLabel, "ADDED") << "programmatic test volumes come last";
    EXPECT_EQ(Find(volumes, "/tmp/no-label/"), nullptr);
}

} // namespace
