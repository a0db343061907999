#include "src/utils/devices/NUsbDrive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/TempDir.h"

using namespace NUtils;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// A fake mount table, sysfs block folder and media root in one temporary folder.
class NUsbDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSettings.mMountTable = mDir / "mounts";
        mSettings.mSysBlock = mDir / "sys/block";
        mSettings.mMediaRoot = mDir / "media";
        fs::create_directories(mSettings.mSysBlock);
        fs::create_directories(mSettings.mMediaRoot);
    }

    // A disk with its partitions; a disk "on USB" gets its folder behind a link through a
    // USB controller's path, as the kernel lays it out.
    void AddDisk(const std::string& disk, bool removable, bool onUsb,
                 const std::vector<std::string>& partitions) {
        fs::path folder = fs::path(mSettings.mSysBlock) / disk;
        if (onUsb) {
            const fs::path real =
                fs::path(mDir.Path()) / "devices/pci0000:00/usb2/2-1/block" / disk;
            fs::create_directories(real);
            fs::create_directory_symlink(real, folder);
        } else {
            fs::create_directories(folder);
        }
        WriteFile((folder / "removable").string(), removable ? "1\n" : "0\n");
        for (const std::string& p : partitions)
            fs::create_directories(folder / p);
    }

    std::string Mount(const std::string& name) {
        const std::string path = mSettings.mMediaRoot + "/" + name;
        fs::create_directories(path);
        return path;
    }

    TempDir mDir;
    NUsbDriveSettings mSettings;
};

}  // namespace

TEST_F(NUsbDriveTest, AnswersTheFirstRemovableOrUsbDriveMountedUnderTheMediaRoot) {
    AddDisk("sda", false, false, {"sda1", "sda2"});
    AddDisk("sr0", true, false, {});
    AddDisk("sdb", false, true, {"sdb1"});
    AddDisk("sdc", true, false, {"sdc1"});
    const std::string usbDisk = Mount("usb disk");
    const std::string stick = Mount("STICK");
    WriteFile(mSettings.mMountTable,
              "/dev/sda1 / ext4 rw 0 0\n"
              "proc /proc proc rw 0 0\n"
              "/dev/sda2 " +
                  mSettings.mMediaRoot +
                  "/data ext4 rw 0 0\n"
                  "/dev/sdc1 /mnt/elsewhere vfat rw 0 0\n"
                  "/dev/sdb1 " +
                  mSettings.mMediaRoot +
                  "/usb\\040disk ext4 rw 0 0\n"
                  "/dev/sdc1 " +
                  stick + " vfat rw 0 0\n");
    fs::create_directories(mSettings.mMediaRoot + "/data");
    EXPECT_EQ(FindUsbDrive(mSettings), usbDisk);
}

TEST_F(NUsbDriveTest, AnswersNothingForFixedDisksTheSystemDiskOrStaleMounts) {
    struct Case {
        const char* what;
        const char* table;
    };
    AddDisk("sda", false, false, {"sda1"});
    AddDisk("sdb", true, false, {"sdb1"});
    const std::string media = mSettings.mMediaRoot;
    const std::string cases[][2] = {
        {"no table", ""},
        {"fixed disk only", "/dev/sda1 " + media + "/data ext4 rw 0 0\n"},
        // A system whose root sits on the removable disk never offers that disk.
        {"system disk", "/dev/sdb1 / ext4 rw 0 0\n/dev/sdb1 " + media + "/x ext4 rw 0 0\n"},
        {"mount point gone", "/dev/sdb1 " + media + "/gone vfat rw 0 0\n"},
        {"unknown device", "/dev/sdz9 " + media + "/x vfat rw 0 0\n"},
    };
    fs::create_directories(media + "/data");
    fs::create_directories(media + "/x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        WriteFile(mSettings.mMountTable, c[1]);
        EXPECT_EQ(FindUsbDrive(mSettings), "");
    }
}

TEST_F(NUsbDriveTest, UsesTheSettingsSetForTheProgram) {
    AddDisk("sdb", true, false, {"sdb1"});
    const std::string stick = Mount("s");
    WriteFile(mSettings.mMountTable, "/dev/sdb1 " + stick + " vfat rw 0 0\n");
    const NUsbDriveSettings saved = GetUsbDriveSettings();
    SetUsbDriveSettings(mSettings);
    EXPECT_EQ(FindUsbDrive(), stick);
    SetUsbDriveSettings(saved);
}

TEST(RecreateFolder, EmptiesAnExistingFolderAndCreatesAMissingOne) {
    TempDir dir;
    const std::string folder = dir / "temp";
    fs::create_directories(folder + "/sub");
    WriteFile(folder + "/sub/job.xml", "<job/>");
    EXPECT_TRUE(RecreateFolder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    const std::string missing = dir / "a/b/c";
    EXPECT_TRUE(RecreateFolder(missing));
    EXPECT_TRUE(fs::is_directory(missing));
}

TEST(RecreateFolder, ReportsAFolderThatCannotBeMade) {
    TempDir dir;
    // A file stands where a parent folder would have to be.
    WriteFile(dir / "file", "x");
    std::string error;
    EXPECT_FALSE(RecreateFolder(dir / "file/temp", &error));
    EXPECT_NE(error.find("Unable to"), std::string::npos);
}
