#pragma once
// The system backup: the machine's settings, logs, the current job with its frame, the tool-path
// data and the NC programs packed into one zip archive in "backups/" of the data folder (the
// current folder), and a copy of it on a USB drive when one is plugged in.
//
// Every file comes from the program's own folders (the list NBackupContents keeps, which the
// restore takes entries by): the previous-job file and the frame are named as the job files and
// the frame library name them, and the serial number is used as a plain file name only. Only
// regular files are taken; links are passed over, and a file whose name holds a backslash is
// left out and logged.
//
// The archive is written under a temporary name and renamed into place when complete, so an
// older archive of the same minute is replaced only by a complete one. No Qt here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace NBackup {

inline constexpr const char* kPrefix = "TarvoBackup";
// How many archives "backups/" keeps.
inline constexpr size_t kKeep = 20;

// The local date and time a backup is named after.
struct TStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};

// What a backup takes of the current job.
struct TJobFacts {
    std::string number;
    std::string manufacturer;
    std::string model;
    int32_t eyeSize = 0;
};

struct TRequest {
    TStamp stamp;
    TJobFacts job;
    // The machine's serial number as stored; empty: "0000".
    std::string serial;
    // The USB drive's folder the archive is copied into (empty: no copy).
    std::string copyFolder;
};

struct TResult {
    bool archived = false;
    // The archive's path relative to the data folder ("backups/TarvoBackup_..._SN1234.zip"),
    // also when it failed.
    std::string archivePath;
    bool copyTried = false;
    bool copied = false;
    // Why the archive or the copy failed.
    std::string error;
};

// Plain file names only: not empty, no "/" or "\", not "." or "..", no wild card ("*", "?",
// "[", "]") and no control character.
bool IsPlainName(const std::string& name);

// "TarvoBackup_2015-06-12_1430_SN1234.zip"; an empty serial, or one that is no plain name, is
// "0000".
std::string ArchiveName(const TStamp& stamp, const std::string& serial);

// The files a backup takes, relative to the data folder, in the archive's order: the previous
// job document, the job file, the frame file, the setup files, the logs, the last cycle's
// working files and tool-path data, the server's logs of the three newest days, the NC programs.
std::vector<std::string> CollectFiles(const TJobFacts& job);

// Writes the archive (and its copy). Progress (0 to 1) comes on the calling thread.
TResult Run(const TRequest& request, const std::function<void(double)>& progress = {});

// Deletes the oldest of our archives in the folder (by modification time) until it holds at
// most `keep`; stops at one that resists deletion. Answers how many were deleted. `remove`
// deletes one file and answers whether it did (empty: the file system's).
using TRemove = std::function<bool(const std::string& path)>;
size_t Prune(const std::string& folder, size_t keep = kKeep, const TRemove& remove = {});

// Our archives: "TarvoBackup" names ending in ".zip", regular files.
bool IsArchiveName(const std::string& name);

}  // namespace NBackup
