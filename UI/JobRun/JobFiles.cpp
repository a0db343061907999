/*
 * Keeps jobs on disk under names derived from their numbers and passes a queued job to the current
 * one by writing and rereading an exchange file. Saving, copying and the cycle mark all go through
 * PreviousJobPath, so one rule decides which numbers are usable. Failures come back as a result,
 * with a reason where the caller gave a place for it, and the filesystem calls use error codes
 * rather than exceptions. The functions hold no state of their own: the queue, the folders and the
 * current job belong to the caller.
 */
#include "UI/JobRun/JobFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "src/job/NJob.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NAtomicFile.h"
#include "src/utils/io/NStoredNames.h"
#include "src/utils/io/NXml.h"

namespace fs = std::filesystem;

namespace NJobFiles {

namespace {

constexpr const char* kFilesLog = "JobScreen";

// Callers may pass null when they do not want the reason, so reasons are set through here rather
// than by writing to the pointer.
void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// Only the file's extension is lowered, so "A.XML" matches ".xml" but an `extension` argument in
// capitals would never match. The unsigned char parameter matters because tolower is undefined for
// negative char values.
bool HasExtension(const fs::path& path, const char* extension) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == extension;
}

// Binary mode keeps line ends as they are, so a copy is byte for byte. When the file does not
// open, `bytes` keeps its old content.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool EnsureFolder(const std::string& folder, std::string* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // An existing folder is no error for create_directories; the second test makes sure that the
    // path really is a folder.
    if (ec || !fs::is_directory(folder, ec)) {
        SetError(error, "cannot create the folder " + folder);
        return false;
    }
    return true;
}

}  // namespace

// A folder with or without a closing slash gives the same path: "jobs" and "jobs/" both lead to
// "jobs/" plus the name. An empty folder gives the bare name, relative to the working directory.
std::optional<std::string> PreviousJobPath(const std::string& folder, std::string_view number,
                                           std::string* error) {
    std::string reason;
    const std::optional<std::string> name = NUtils::PreviousJobFileName(number, &reason);
    if (!name) {
        SetError(error, "the job number names no file: " + reason);
        return std::nullopt;
    }
    // Joined as it is: the escaped name is one name of its own (sanitized again, a run of dots in
    // it would shrink and two numbers could meet).
    return folder.empty() || folder.back() == '/' ? folder + *name : folder + "/" + *name;
}

bool SaveJobSection(const NJob& job, const std::string& folder, const char* section,
                    std::string* error) {
    const std::optional<std::string> path = PreviousJobPath(folder, job.GetNumber(), error);
    // The number is checked first, so one that names no file does not leave a new folder behind.
    if (!path || !EnsureFolder(folder, error)) {
        NLog::Write(kFilesLog, NLogCategory::Ui, 1, "Job file of job %s not written",
                    job.GetNumber());
        return false;
    }
    return job.Save(*path, section, error);
}

bool SaveCycleSections(const NJob& job, const std::string& folder, std::string* error) {
    // The && stops at the first failure: when "PreCycle" is not written, "PostCycle" is not tried
    // and `error` keeps the first reason.
    return SaveJobSection(job, folder, kPreCycle, error) &&
           SaveJobSection(job, folder, kPostCycle, error);
}

std::shared_ptr<NJob> QueuePreviousJob(const std::string& path, std::string_view enteredNumber,
                                       const std::string& folder, TJobQueue& queue,
                                       std::string* error) {
    NLog::Write(kFilesLog, NLogCategory::Ui, 7, "Queueing previous job %s.", path.c_str());
    auto job = std::make_shared<NJob>();
    const NUtils::NXmlStatus status = job->Load(path, kPostCycle);
    if (status != NUtils::NXmlStatus::Ok) {
        SetError(error, std::string("the previous-job file ") + path + " cannot be read (" +
                            NUtils::NXmlStatusText(status) + ")");
        NLog::Write(kFilesLog, NLogCategory::Ui, 1, "Previous job file %s not read: %s",
                    path.c_str(), NUtils::NXmlStatusText(status));
        return nullptr;
    }
    // An empty entered number means that there is nothing to compare, so no copy is made.
    if (!enteredNumber.empty() && enteredNumber != job->GetNumber()) {
        const auto from = PreviousJobPath(folder, enteredNumber);
        const auto to = PreviousJobPath(folder, job->GetNumber());
        std::string bytes;
        std::string reason;
        // Two different numbers could still share a path only if their names were equal, and then
        // the copy is skipped. A missing source file is passed over silently, and a failed write
        // is only logged; the job is queued in both cases.
        if (from && to && *from != *to && ReadWholeFile(*from, bytes) &&
            !NUtils::WriteFileAtomically(*to, bytes, &reason)) {
            NLog::Write(kFilesLog, NLogCategory::Ui, 1, "Previous job file not copied to %s: %s",
                        to->c_str(), reason.c_str());
        }
    }
    // The right eye's setting wins: whatever the file held for the left eye is replaced before the
    // job is queued.
    job->GetLeftEye()->SetUseTraceSizeAdjustment(job->GetRightEye()->GetUseTraceSizeAdjustment());
    queue.push_back(job);
    return job;
}

bool LoadNextJob(NJob& current, TJobQueue& queue, const std::string& tempFolder,
                 std::string* error) {
    if (queue.empty()) {
        // Clears a reason left from an earlier call, so the caller can tell an empty queue from a
        // failure.
        SetError(error, std::string());
        return false;
    }
    // A shared copy, so the job outlives its removal from the queue further down.
    const std::shared_ptr<NJob> next = queue.front();
    NLog::Write(kFilesLog, NLogCategory::Ui, 7, "Loading job %s.", next->GetNumber());
    if (!EnsureFolder(tempFolder, error)) {
        return false;
    }
    const std::string file = (fs::path(tempFolder) / kNextJobFile).string();
    std::error_code ec;
    // Removes what an earlier load left behind, so the read-back below cannot pick up an older
    // job. A file that was not there is no error.
    fs::remove(file, ec);
    if (!next->Save(file, kCycle, error)) {
        NLog::Write(kFilesLog, NLogCategory::Ui, 1, "Job %s not loaded: %s not written",
                    next->GetNumber(), file.c_str());
        return false;
    }
    // Read the file once on the side, so that the current job is reset only for a file that
    // reads back.
    NJob check;
    const NUtils::NXmlStatus status = check.Load(file, kCycle);
    if (status != NUtils::NXmlStatus::Ok) {
        SetError(error, file + " cannot be read back (" + NUtils::NXmlStatusText(status) + ")");
        NLog::Write(kFilesLog, NLogCategory::Ui, 1, "Job %s not loaded: %s not read back",
                    next->GetNumber(), file.c_str());
        return false;
    }
    // From here on the current job changes. The second read relies on the check having just read
    // the same file and section, and the front job leaves the queue only after it.
    current.DefineParameters();
    current.Load(file, kCycle);
    queue.pop_front();
    return true;
}

size_t PrunePreviousJobs(const std::string& folder, size_t limit) {
    struct TEntry {
        fs::file_time_type time;
        std::string name;
    };
    std::vector<TEntry> entries;
    std::error_code ec;
    // A folder that cannot be opened sets `ec`, so the loop ends at once and the answer is 0. An
    // error during the scan ends it with the entries gathered so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || !HasExtension(it->path(), ".xml")) {
            continue;
        }
        const fs::file_time_type time = it->last_write_time(fileError);
        // A file whose time cannot be read is left out of both the count and the deletion.
        if (!fileError) {
            entries.push_back({time, it->path().filename().string()});
        }
    }
    // Also guards the unsigned subtraction below, which would wrap to a huge number if there were
    // fewer entries than the limit.
    if (entries.size() <= limit) {
        return 0;
    }
    // One scan and one order serve every deletion: oldest first, equal ages by name.
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return a.time != b.time ? a.time < b.time : a.name < b.name;
    });
    size_t deleted = 0;
    // With 503 entries and a limit of 500, indexes 0 to 2 go, the three oldest. A file that cannot
    // be removed is not counted, and no newer one is deleted in its place.
    for (size_t i = 0; i < entries.size() - limit; ++i) {
        std::error_code removeError;
        if (fs::remove(fs::path(folder) / entries[i].name, removeError)) {
            ++deleted;
        }
    }
    return deleted;
}

size_t DeleteCsvFiles(const std::string& folder) {
    size_t deleted = 0;
    std::error_code ec;
    // Paths are gathered first and deleted afterwards, so the folder does not change under the
    // running iterator.
    std::vector<fs::path> csv;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (it->is_regular_file(fileError) && HasExtension(it->path(), ".csv")) {
            csv.push_back(it->path());
        }
    }
    for (const fs::path& path : csv) {
        std::error_code removeError;
        if (fs::remove(path, removeError)) {
            ++deleted;
        }
    }
    return deleted;
}

bool WriteCycleMark(const std::string& path, const TCycleMark& mark) {
    // The path is not used here; the call only tests that the number can name a file, the same
    // test that ReadCycleMark applies.
    if (!PreviousJobPath(".", mark.job) || (mark.eye != 'R' && mark.eye != 'L')) {
        return false;
    }
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << "job=" << mark.job << "\neye=" << mark.eye << "\n";
        // Closing flushes the buffer, so a write error such as a full disk shows in the stream
        // state before the rename. The block also ends the stream's life before the file is moved.
        out.close();
        if (!out) {
            std::error_code unused;
            std::filesystem::remove(part, unused);
            return false;
        }
    }
    std::error_code ec;
    // The mark appears under its real name only once complete; an interrupted write leaves at most
    // the ".part" file.
    std::filesystem::rename(part, path, ec);
    return !ec;
}

std::optional<TCycleMark> ReadCycleMark(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    TCycleMark mark;
    std::string eye;
    std::string line;
    // At most eight lines are read, so a damaged long file is not scanned to its end. Lines may
    // come in either order, unknown ones are ignored and a repeated key takes its last value.
    for (int lines = 0; lines < 8 && std::getline(in, line); ++lines) {
        if (line.rfind("job=", 0) == 0) {
            mark.job = line.substr(4);
        } else if (line.rfind("eye=", 0) == 0) {
            eye = line.substr(4);
        }
    }
    // The eye is compared as a whole string, so "RL" or "R" with trailing characters is refused
    // rather than cut to its first letter. A missing "job=" line leaves the number empty, which
    // names no file.
    if (!PreviousJobPath(".", mark.job) || (eye != "R" && eye != "L")) {
        return std::nullopt;
    }
    mark.eye = eye[0];
    return mark;
}

void ClearCycleMark(const std::string& path) {
    std::error_code unused;
    std::filesystem::remove(path, unused);
}

}  // namespace NJobFiles
