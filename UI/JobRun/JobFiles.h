#pragma once
// The files the job screen keeps around its jobs: the previous-job file of each job number (its
// sections "PreCycle", "Cycle" and "PostCycle"), the exchange file "nextjob.xml" through which a
// queued job becomes the current job, the pruning of the previous-jobs folder and the removal of
// the planning's CSV dumps.
//
// A job number is outside input (host, barcode, operator): it reaches a file name only through
// NUtils::TryEscapeFileName, which gives each number a name of its own; an empty number, or one
// whose name would be too long, names no file.
//
// The job queue holds its jobs shared: a queued job that is also handed to a loader as its next
// job stays alive while either holds it.
//
// GUI thread of the job screen (or a test); no lock.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class NJob;

namespace NJobFiles {

inline constexpr const char* kPreCycle = "PreCycle";
inline constexpr const char* kCycle = "Cycle";
inline constexpr const char* kPostCycle = "PostCycle";
inline constexpr const char* kNextJobFile = "nextjob.xml";
// The most ".xml" files kept in the previous-jobs folder.
inline constexpr size_t kMaxPreviousJobs = 500;

using TJobQueue = std::deque<std::shared_ptr<NJob>>;

// The previous-job file of a job number in the folder; none (with the reason in `error`) when
// the number leaves no usable file name.
std::optional<std::string> PreviousJobPath(const std::string& folder, std::string_view number,
                                           std::string* error = nullptr);

// Writes the job into one section of its previous-job file, creating the folder when it is
// missing. False (with the reason) when the number names no file or the save failed; the old
// file then stays as it was.
bool SaveJobSection(const NJob& job, const std::string& folder, const char* section,
                    std::string* error = nullptr);
// The job file of a cycle: "PreCycle" and then "PostCycle".
bool SaveCycleSections(const NJob& job, const std::string& folder, std::string* error = nullptr);

// Queues the job of a previous-job file (its "PostCycle" section). When the number entered on
// the screen differs from the loaded job's number, the entered number's previous-job file is
// copied over the loaded number's. A file that cannot be read is reported through `error`:
// nothing is queued and nothing copied. Answers the job queued.
std::shared_ptr<NJob> QueuePreviousJob(const std::string& path, std::string_view enteredNumber,
                                       const std::string& folder, TJobQueue& queue,
                                       std::string* error = nullptr);

// Makes the front job of the queue the current job through "nextjob.xml" (section "Cycle") in
// the temporary folder: the current job is reset and read back from that file, and the front
// job leaves the queue. The current job is touched only once the file has been written and read
// back: when either fails, both jobs stay as they were (the front job still queued) and the
// answer is false with the reason. False without a reason for an empty queue.
bool LoadNextJob(NJob& current, TJobQueue& queue, const std::string& tempFolder,
                 std::string* error = nullptr);

// Keeps at most `limit` ".xml" files in the folder, deleting the oldest by modification time;
// of files equally old the one first in name order goes first. Answers the number deleted.
size_t PrunePreviousJobs(const std::string& folder, size_t limit = kMaxPreviousJobs);

// Deletes every ".csv" file of the folder (the planning's dumps in "temp"); answers how many.
size_t DeleteCsvFiles(const std::string& folder);

// The mark of a cycle under way: written (the file replaced whole) when the cycle starts and
// removed when it has ended, however it ended. A mark found at the next start names the job and
// the eye whose cycle a power cut or a killed program interrupted. A mark that does not read as
// one (a number that names no file, an eye other than R and L) is no mark.
struct TCycleMark {
    std::string job;
    char eye = 'R';
};
bool WriteCycleMark(const std::string& path, const TCycleMark& mark);
std::optional<TCycleMark> ReadCycleMark(const std::string& path);
void ClearCycleMark(const std::string& path);

}  // namespace NJobFiles
