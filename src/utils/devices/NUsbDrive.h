#pragma once
// Where a USB memory stick is mounted (for software updates and backup copies), and the reset of
// a working folder.

#include <string>

namespace NUtils {

// Where FindUsbDrive looks. Tests point all three at folders and files of their own.
struct NUsbDriveSettings {
    // The mount table, one "device mount-point type options ..." line per mount.
    std::string mMountTable = "/proc/self/mounts";
    // The block devices: one folder per disk, holding "removable" and its partitions' folders.
    std::string mSysBlock = "/sys/block";
    // Only drives mounted at or below this folder are offered.
    std::string mMediaRoot = "/media";
};

void SetUsbDriveSettings(const NUsbDriveSettings& settings);
NUsbDriveSettings GetUsbDriveSettings();

// The mount path of the first USB drive in the mount table's order, or the empty text when there
// is none. A drive is a USB drive when its disk is removable or sits on the USB bus; the disk
// that holds the root file system never is.
std::string FindUsbDrive();
std::string FindUsbDrive(const NUsbDriveSettings& settings);

// Deletes the folder with everything in it and creates it again (with missing parents). Answers
// false, with the reason in error when given, when that fails; the failure is also logged.
bool RecreateFolder(const std::string& path, std::string* error = nullptr);

}  // namespace NUtils
