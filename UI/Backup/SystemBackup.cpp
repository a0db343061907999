/*
 * Packs files from the program's own folders into one dated zip archive, can put a compared copy
 * of it in a second folder, and can thin out old archives. Run builds the name, has CollectFiles
 * list the paths, gives them to ZipCreateArchive and then calls CopyChecked if a copy folder was
 * named. The server logs are looked for in the current folder, so the process must stand in the
 * data folder when a list is made. Prune is not called by Run; the caller decides when old
 * archives go. It recognises archives through IsArchiveName, which must keep accepting what
 * ArchiveName builds.
 */
#include "UI/Backup/SystemBackup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <pugixml.hpp>

#include "UI/Files/ZipUnit.h"
#include "src/utils/core/NBackupContents.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NPathSanitizer.h"
#include "src/utils/io/NStoredNames.h"

namespace fs = std::filesystem;

namespace NBackup {

namespace {

const NLogSource& Log() {
    // Built on the first call, so logging does not depend on the order in which static objects of
    // different units are set up.
    static const NLogSource source("Backup");
    return source;
}

constexpr int kFailure = 1;
constexpr int kNotice = 3;

using NBackupContents::kPhaseFolders;
using NBackupContents::kServerLogSuffix;
using NBackupContents::kTempEndings;
// Counts days that have a log, not calendar days back from today: logs of the 1st, 5th and 9th are
// all taken.
constexpr int kServerLogDays = 3;

struct TFileInfo {
    // The bare name without its folder; callers put the folder in front again.
    std::string name;
    time_t modified = 0;
};

// A regular file (not a link) at the path.
bool IsRegularFile(const std::string& path, time_t* modified = nullptr) {
    // lstat looks at the link itself, so a link to a regular file is refused; stat would follow
    // it. A missing path also answers false, and `modified` then keeps its old value.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (modified != nullptr) {
        *modified = info.st_mtime;
    }
    return true;
}

// The regular files directly in the folder whose names end as given, in name order.
std::vector<TFileInfo> FilesEndingWith(const std::string& folder, const std::string& end) {
    std::vector<TFileInfo> files;
    std::error_code ec;
    // With the error code no exception leaves the loop: a missing or unreadable folder gives an
    // empty list, and an error midway ends the list with what was found so far. An empty folder
    // name means the current folder.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), last; !ec && it != last;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        TFileInfo file{name, 0};
        // An empty folder must not get a "/" in front of the name, or the path would point into
        // the root folder.
        const std::string path = folder.empty() ? name : folder + "/" + name;
        if (!NBackupContents::EndsWithNoCase(name, end) || !IsRegularFile(path, &file.modified)) {
            continue;
        }
        // The archive keeps "/" between folders and the zip utility reads a backslash as one: a
        // file with one in its name is left out, not the whole backup.
        if (name.find('\\') != std::string::npos) {
            NLog::Write(Log(), NLogCategory::Ui, kFailure,
                        "The file \"%s\" has a \"\\\" in its name; left out.", path.c_str());
            continue;
        }
        files.push_back(std::move(file));
    }
    // The order of a directory listing is unspecified. Sorting makes the archive's order
    // repeatable, and AddNewestDays, PreviousJobDocument and Prune settle equal days or times by
    // it.
    std::sort(files.begin(), files.end(),
              [](const TFileInfo& a, const TFileInfo& b) { return a.name < b.name; });
    return files;
}

void AddFolderFiles(const std::string& folder, const std::string& end,
                    std::vector<std::string>& list) {
    // The folder must not be empty here, since "/" is always put between it and the name;
    // AddNewestDays lists the current folder itself for that reason.
    for (const TFileInfo& file : FilesEndingWith(folder, end)) {
        list.push_back(folder + "/" + file.name);
    }
}

void AddIfExists(const std::string& path, std::vector<std::string>& list) {
    if (IsRegularFile(path)) {
        list.push_back(path);
    }
}

// The previous-job document of the current job, or the newest one when the job has no number;
// empty when there is none.
std::string PreviousJobDocument(const TJobFacts& job) {
    const std::string folder = NFolders::kPreviousJobs;
    // A job with a number never falls back to the newest document, which could belong to another
    // job: a refused name or a missing file gives an empty answer.
    if (!job.number.empty()) {
        std::string reason;
        const std::optional<std::string> name = NUtils::PreviousJobFileName(job.number, &reason);
        if (!name) {
            NLog::Write(Log(), NLogCategory::Ui, kFailure,
                        "The job number \"%s\" names no file (%s); left out.", job.number.c_str(),
                        reason.c_str());
            return {};
        }
        const std::string path = folder + "/" + *name;
        return IsRegularFile(path) ? path : std::string();
    }
    const TFileInfo* newest = nullptr;
    const std::vector<TFileInfo> files = FilesEndingWith(folder, ".xml");
    for (const TFileInfo& file : files) {
        // The strict comparison keeps the first in name order on equal times: of a.xml and b.xml
        // written in the same second, a.xml is taken.
        if (newest == nullptr || file.modified > newest->modified) {
            newest = &file;
        }
    }
    return newest != nullptr ? folder + "/" + newest->name : std::string();
}

// The frame library's file of the frame, named as the library stores it.
std::string FrameFile(const std::string& manufacturer, const std::string& model, int32_t eyeSize) {
    // Builds the path without looking whether the file exists; CollectFiles checks that through
    // AddIfExists.
    const std::optional<std::string> name = NUtils::FrameFileName(manufacturer, model, eyeSize);
    if (!name) {
        NLog::Write(Log(), NLogCategory::Ui, kFailure,
                    "The frame \"%s\" \"%s\" names no file; left out.", manufacturer.c_str(),
                    model.c_str());
        return {};
    }
    return std::string(NBackupContents::kFrames) + "/" + *name;
}

// The frame of the job, or the one its previous-job document names.
std::string FrameOf(const TJobFacts& job, const std::string& document) {
    // The job's own frame wins, and the document is opened only when the job names no
    // manufacturer.
    if (!job.manufacturer.empty()) {
        return FrameFile(job.manufacturer, job.model, job.eyeSize);
    }
    if (document.empty()) {
        return {};
    }
    pugi::xml_document xml;
    if (!xml.load_file(document.c_str())) {
        return {};
    }
    // pugixml answers missing nodes with empty ones whose text is "", so a document without these
    // elements ends at the test for empty values below.
    const pugi::xml_node pre = xml.child("Job").child("PreCycle");
    const std::string manufacturer = pre.child("Manufacturer").text().as_string();
    const std::string model = pre.child("Model").text().as_string();
    const std::string eyeSize = pre.child("EyeSize").text().as_string();
    // The eye size as the job reads it (its leading whole number), as the library names it.
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise look
    // like a bad eye size.
    errno = 0;
    const long size = std::strtol(eyeSize.c_str(), &end, 10);
    // "52.5" gives 52. "abc" leaves `end` at the start and is refused, and 99999999999 is refused
    // by errno or by the 32-bit limits, depending on the width of long.
    if (manufacturer.empty() || model.empty() || end == eyeSize.c_str() || errno != 0 ||
        size < INT32_MIN || size > INT32_MAX) {
        return {};
    }
    return FrameFile(manufacturer, model, static_cast<int32_t>(size));
}

// The server's daily logs: one file per day of modification (the last in name order of that
// day), newest day first.
void AddNewestDays(std::vector<std::string>& list) {
    std::map<long, std::string> byDay;
    for (const TFileInfo& file : FilesEndingWith("", kServerLogSuffix)) {
        std::tm local{};
        localtime_r(&file.modified, &local);
        // The day of the year is at most 365, so 400 a year keeps the keys apart and in date
        // order: 31 December 2015 gives 806364, 1 January 2016 gives 806400. Files arrive in name
        // order, so the assignment leaves the last name of a day.
        byDay[(local.tm_year + 1900L) * 400 + local.tm_yday] = file.name;
    }
    int taken = 0;
    for (auto it = byDay.rbegin(); it != byDay.rend() && taken < kServerLogDays; ++it, ++taken) {
        list.push_back(it->second);
    }
}

// Copies the archive into the folder under a temporary name, checks the copy against it and
// renames it into place.
bool CopyChecked(const std::string& from, const std::string& folder, const std::string& name,
                 std::string& error) {
    const std::string target = folder + "/" + name;
    // This name does not end in ".zip", so IsArchiveName refuses it and an unfinished copy cannot
    // pass for an archive. A leftover from a broken run is overwritten.
    const std::string partial = target + ".partial";
    std::error_code ec;
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        // The message is put together before the removal, because fs::remove overwrites `ec`.
        error = "Cannot copy the backup to " + folder + ": " + ec.message();
        fs::remove(partial, ec);
        return false;
    }
    std::ifstream a(from, std::ios::binary);
    std::ifstream b(partial, std::ios::binary);
    std::vector<char> left(1 << 16);
    std::vector<char> right(1 << 16);
    bool same = a && b;
    // Compares in blocks of 65536 bytes. For a file of 100000 bytes the second read brings 34464
    // from each side and sets the end-of-file state, which ends the loop after that block was
    // compared.
    while (same && a && b) {
        a.read(left.data(), static_cast<std::streamsize>(left.size()));
        b.read(right.data(), static_cast<std::streamsize>(right.size()));
        same = a.gcount() == b.gcount() &&
               std::memcmp(left.data(), right.data(), static_cast<size_t>(a.gcount())) == 0;
    }
    // A read error also ends the loop, but without end of file, so it counts as a difference and
    // not as a match.
    same = same && a.eof() && b.eof();
    // Closed here so that the partial file is no longer open when it is removed or renamed.
    b.close();
    if (!same) {
        error = "The copy of the backup on " + folder + " differs from the backup";
        fs::remove(partial, ec);
        return false;
    }
    fs::rename(partial, target, ec);
    if (ec) {
        error = "Cannot name the copy of the backup on " + folder + ": " + ec.message();
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

}  // namespace

bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        // Where char is signed, the bytes of a UTF-8 letter are negative and would fall below
        // 0x20; as unsigned values they pass. The 0x20 test also catches a zero byte before
        // strchr, which would find its own terminator.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || std::strchr("/\\*?[]", c) != nullptr) {
            return false;
        }
    }
    return true;
}

std::string ArchiveName(const TStamp& stamp, const std::string& serial) {
    const std::string number = IsPlainName(serial) ? serial : std::string("0000");
    char text[64];
    // Fixed widths with leading zeros, year first, make name order the same as date order for one
    // serial number.
    std::snprintf(text, sizeof text, "_%04d-%02d-%02d_%02d%02d", stamp.year, stamp.month, stamp.day,
                  stamp.hour, stamp.minute);
    return std::string(kPrefix) + text + "_SN" + number + ".zip";
}

bool IsArchiveName(const std::string& name) {
    // The size test asks for at least one character between prefix and ending, so
    // "TarvoBackup.zip" is refused, and it keeps size() - 4 from wrapping. Case counts here,
    // unlike in FilesEndingWith, so a ".ZIP" file is not ours.
    return name.size() > std::strlen(kPrefix) + 4 && name.rfind(kPrefix, 0) == 0 &&
           name.compare(name.size() - 4, 4, ".zip") == 0;
}

std::vector<std::string> CollectFiles(const TJobFacts& job) {
    std::vector<std::string> list;
    // Found first because it serves twice: as an entry of its own and as the source of the frame
    // when the job names none.
    const std::string document = PreviousJobDocument(job);
    if (!document.empty()) {
        list.push_back(document);
    }
    // The job file as the host link reads it.
    if (const std::optional<std::string> name =
            job.number.empty() ? std::nullopt : NUtils::TrySanitizeFileName(job.number)) {
        AddIfExists(std::string(NFolders::kJobs) + "/" + *name + NBackupContents::kJobEnding, list);
    }
    const std::string frame = FrameOf(job, document);
    if (!frame.empty()) {
        AddIfExists(frame, list);
    }
    for (const char* end : NBackupContents::kSetupEndings) {
        AddFolderFiles(NFolders::kSetup, end, list);
    }
    AddFolderFiles(NFolders::kLogs, NBackupContents::kLogEnding, list);
    for (const char* end : kTempEndings) {
        AddFolderFiles(NFolders::kTemp, end, list);
    }
    for (const char* phase : kPhaseFolders) {
        AddFolderFiles(std::string(NFolders::kTemp) + "/" + phase, NBackupContents::kPhaseEnding,
                       list);
    }
    AddNewestDays(list);
    AddFolderFiles(NFolders::kNc, NBackupContents::kNcEnding, list);
    return list;
}

TResult Run(const TRequest& request, const std::function<void(double)>& progress) {
    TResult result;
    // Only logs the fallback; ArchiveName makes the same test and puts in the zeros itself.
    if (!request.serial.empty() && !IsPlainName(request.serial)) {
        NLog::Write(Log(), NLogCategory::Ui, kFailure,
                    "The serial number \"%s\" is no plain name; the backup is named 0000.",
                    request.serial.c_str());
    }
    const std::string name = ArchiveName(request.stamp, request.serial);
    result.archivePath = std::string(NFolders::kBackups) + "/" + name;
    std::error_code ec;
    fs::create_directories(NFolders::kBackups, ec);
    const std::vector<std::string> files = CollectFiles(request.job);
    // The list is laid out like a command line: an empty program name, the archive, then the
    // files. The pointers refer to `files` and `result.archivePath`, which must stay unchanged
    // until ZipCreateArchive returns.
    std::vector<const char*> argv = {"", result.archivePath.c_str()};
    for (const std::string& file : files) {
        argv.push_back(file.c_str());
    }
    NLog::Write(Log(), NLogCategory::Ui, kNotice, "Backing up %zu files to %s.", files.size(),
                result.archivePath.c_str());
    result.archived = ZipCreateArchive(static_cast<int>(argv.size()), argv.data(),
                                       progress ? TZipProgress(progress) : TZipProgress());
    if (!result.archived) {
        result.error = files.empty() ? "No file to back up" : "The archive was not written";
        return result;
    }
    if (!request.copyFolder.empty()) {
        result.copyTried = true;
        // A failed copy leaves `archived` true with `error` set, so callers must read both flags
        // and not judge by the error text.
        result.copied = CopyChecked(result.archivePath, request.copyFolder, name, result.error);
        if (!result.copied) {
            NLog::Write(Log(), NLogCategory::Ui, kFailure, "%s.", result.error.c_str());
        }
    }
    return result;
}

size_t Prune(const std::string& folder, size_t keep, const TRemove& remove) {
    std::vector<TFileInfo> archives;
    for (TFileInfo& file : FilesEndingWith(folder, ".zip")) {
        if (IsArchiveName(file.name)) {
            archives.push_back(std::move(file));
        }
    }
    // Also guards the subtraction in the loop below, which would wrap around for unsigned sizes.
    // With 23 archives and 20 to keep, the first three of the sorted list go.
    if (archives.size() <= keep) {
        return 0;
    }
    // Oldest first; on equal times, in name order.
    std::stable_sort(archives.begin(), archives.end(), [](const TFileInfo& a, const TFileInfo& b) {
        return a.modified < b.modified;
    });
    size_t deleted = 0;
    for (size_t i = 0; i < archives.size() - keep; ++i) {
        const std::string path = folder + "/" + archives[i].name;
        // Cleared so that a `remove` that refuses without setting errno is logged as "refused" and
        // not with the reason of some earlier call.
        errno = 0;
        // The two deleters answer in opposite ways: `remove` gives true on success, std::remove
        // gives 0.
        if (remove ? !remove(path) : std::remove(path.c_str()) != 0) {
            NLog::Write(Log(), NLogCategory::Ui, kFailure,
                        "Cannot delete the old backup %s: %s; pruning stops.", path.c_str(),
                        errno != 0 ? std::strerror(errno) : "refused");
            // Going on would delete newer archives while an older one stays.
            break;
        }
        NLog::Write(Log(), NLogCategory::Ui, kNotice, "Deleted the old backup %s.", path.c_str());
        ++deleted;
    }
    return deleted;
}

}  // namespace NBackup
