#include "src/utils/devices/NUsbDrive.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"

namespace fs = std::filesystem;

namespace NUtils {

namespace {

// guards gSettings
std::mutex gSettingsLock;
NUsbDriveSettings gSettings;

struct NMount {
    std::string mDevice;
    std::string mMountPoint;
};

// The mount table writes blanks, tabs, line feeds and backslashes in names as octal escapes.
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<NMount> ReadMountTable(const std::string& path) {
    std::vector<NMount> mounts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        if (!(fields >> device >> mountPoint))
            continue;
        mounts.push_back({Unescape(device), Unescape(mountPoint)});
    }
    return mounts;
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsAtOrBelow(const std::string& path, const std::string& root) {
    const std::string p = StripTrailingSlashes(path);
    const std::string r = StripTrailingSlashes(root);
    if (r == "/")
        return true;
    return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

// The disk (a folder name under sysBlock) that holds the device node, or the empty text.
std::string DiskOf(const std::string& device, const std::string& sysBlock) {
    if (device.rfind("/dev/", 0) != 0)
        return std::string();
    const std::string name = device.substr(device.rfind('/') + 1);
    if (name.empty())
        return std::string();
    std::error_code ec;
    if (fs::is_directory(fs::path(sysBlock) / name, ec))
        return name;
    for (const fs::directory_entry& disk : fs::directory_iterator(sysBlock, ec)) {
        if (fs::is_directory(disk.path() / name, ec))
            return disk.path().filename().string();
    }
    return std::string();
}

bool IsUsbDisk(const std::string& disk, const std::string& sysBlock) {
    const fs::path folder = fs::path(sysBlock) / disk;
    std::ifstream removable(folder / "removable");
    char flag = '0';
    if (removable.get(flag) && flag == '1')
        return true;
    // A USB hard disk is not removable, but its device path runs through the USB bus.
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec)
        return false;
    for (const fs::path& part : real) {
        if (part.string().rfind("usb", 0) == 0)
            return true;
    }
    return false;
}

const NLogSource kUsbLog("NUsbDrive");

}  // namespace

void SetUsbDriveSettings(const NUsbDriveSettings& settings) {
    std::lock_guard<std::mutex> hold(gSettingsLock);
    gSettings = settings;
}

NUsbDriveSettings GetUsbDriveSettings() {
    std::lock_guard<std::mutex> hold(gSettingsLock);
    return gSettings;
}

std::string FindUsbDrive() {
    return FindUsbDrive(GetUsbDriveSettings());
}

std::string FindUsbDrive(const NUsbDriveSettings& settings) {
    const std::vector<NMount> mounts = ReadMountTable(settings.mMountTable);
    std::string systemDisk;
    for (const NMount& mount : mounts) {
        if (mount.mMountPoint == "/")
            systemDisk = DiskOf(mount.mDevice, settings.mSysBlock);
    }
    for (const NMount& mount : mounts) {
        if (!IsAtOrBelow(mount.mMountPoint, settings.mMediaRoot))
            continue;
        std::error_code ec;
        if (!fs::is_directory(mount.mMountPoint, ec))
            continue;
        const std::string disk = DiskOf(mount.mDevice, settings.mSysBlock);
        if (disk.empty() || disk == systemDisk)
            continue;
        if (IsUsbDisk(disk, settings.mSysBlock))
            return mount.mMountPoint;
    }
    return std::string();
}

bool RecreateFolder(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        const std::string text = "Unable to delete folder " + path + ": " + ec.message();
        NLog::Write(kUsbLog, NLogCategory::Sys, 1, "%s", text.c_str());
        if (error != nullptr)
            *error = text;
        return false;
    }
    // Some file systems report a deleted folder a moment late.
    const uint32_t start = GetMilliseconds();
    while (fs::exists(path, ec) && GetElapsedMilliseconds(start) < 100)
        NClock::Sleep(5);
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) {
        const std::string text = "Unable to create folder " + path + ": " +
                                 (ec ? ec.message() : std::string("not a folder"));
        NLog::Write(kUsbLog, NLogCategory::Sys, 1, "%s", text.c_str());
        if (error != nullptr)
            *error = text;
        return false;
    }
    return true;
}

}  // namespace NUtils
