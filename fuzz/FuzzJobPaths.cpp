// Job numbers and every path that names a previous-job file: the job screen's files, the host
// link's recall in internal job mode and the system backup. The input holds two job numbers
// (its first byte is the length of the first, the rest is the second). For each number that
// names a file, the file is written where the job screen writes it; the host link then recalls
// exactly that file and the backup takes exactly it, and the other number finds neither. A
// number that names no file is recalled and backed up by none. (The backup of a job without a
// number takes the newest previous-job file.)

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCSParse/DcsContext.h"
#include "UI/Backup/SystemBackup.h"
#include "UI/JobRun/JobFiles.h"
#include "fuzz/FuzzSupport.h"
#include "src/utils/core/NFolders.h"

namespace {

class TRecorder : public DcsStatusReceiver, public DcsErrorReporter {
public:
    void PostHostStatus(const DcsHostStatus& status) override {
        std::lock_guard<std::mutex> guard(mLock);
        statuses.push_back(status);
    }
    void ReportError(int32_t number, const std::vector<NReportArg>&) override {
        std::lock_guard<std::mutex> guard(mLock);
        errors.push_back(number);
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(mLock);
        statuses.clear();
        errors.clear();
    }
    std::vector<DcsHostStatus> statuses;
    std::vector<int32_t> errors;

private:
    std::mutex mLock;
};

struct TLink {
    DcsContext context;
    TRecorder recorder;
    std::optional<DcsHostLink> link;
    TLink() {
        context.SetDataFolder(fuzzsupport::DataFolder());
        DcsSettings settings;
        settings.HostPort = 0;  // no host: a number not on disk is an error
        context.SetSettings(settings);
        context.SetStatusReceiver(&recorder);
        context.SetErrorReporter(&recorder);
        context.SetJobScreenModes(true, false, false);
        link.emplace(context);
    }
};

TLink& Link() {
    static TLink* link = new TLink;  // lives as long as the fuzzing process
    return *link;
}

// The previous-job file the host link recalls for the number, or "" when it recalls none.
std::string Recalled(const std::string& number) {
    TLink& link = Link();
    link.recorder.Clear();
    const int answer = link.link->RequestJob(number, 0, false);
    for (const DcsHostStatus& status : link.recorder.statuses) {
        if (status.Code == static_cast<int>(DcsStatus::PreviousJob)) {
            fuzzsupport::Check(answer == 1, "a recalled job is answered as served");
            return status.Text;
        }
    }
    return {};
}

// The previous-job files the backup takes for the number.
std::vector<std::string> BackedUp(const std::string& number) {
    std::vector<std::string> taken;
    for (const std::string& file : NBackup::CollectFiles({number, "", "", 0})) {
        if (file.rfind(std::string(NFolders::kPreviousJobs) + "/", 0) == 0) {
            taken.push_back(file);
        }
    }
    return taken;
}

void CheckNumber(const std::string& number, const std::string& other) {
    const std::string folder = NFolders::kPreviousJobs;
    std::error_code ec;
    std::filesystem::remove_all(fuzzsupport::PathIn(folder), ec);
    std::filesystem::create_directories(fuzzsupport::PathIn(folder), ec);
    const std::optional<std::string> path = NJobFiles::PreviousJobPath(folder, number);
    if (!path) {
        fuzzsupport::Check(Recalled(number).empty(), "a number that names no file recalls none");
        fuzzsupport::Check(BackedUp(number).empty(), "a number that names no file backs up none");
        return;
    }
    fuzzsupport::WriteFile(fuzzsupport::PathIn(*path), "<Job/>");
    const std::string recalled = Recalled(number);
    // The host link refuses some numbers outright (a quote, a control character, too long);
    // one it takes finds the file the job screen wrote.
    if (!recalled.empty() || Link().recorder.errors != std::vector<int32_t>{1000}) {
        fuzzsupport::CheckEqual(recalled, Link().context.DataPath(*path),
                                "the host link recalls the job screen's file");
    }
    fuzzsupport::Check(BackedUp(number) == std::vector<std::string>{*path},
                       "the backup takes the job screen's file");
    if (other != number) {
        const std::string theirs = Recalled(other);
        fuzzsupport::Check(theirs.empty(), "another number recalls no file of this one");
        // A backup without a job number takes the newest previous-job file, whichever it is.
        fuzzsupport::Check(other.empty() || BackedUp(other).empty(),
                           "another number backs up no file of this one");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t firstLength = data[0] % size;
    const std::string first = fuzzsupport::Text(data + 1, firstLength);
    const std::string second = fuzzsupport::Text(data + 1 + firstLength, size - 1 - firstLength);
    // The chosen frame's job is no number.
    if (first == "FRAME" || second == "FRAME")
        return 0;
    CheckNumber(first, second);
    CheckNumber(second, first);
    return 0;
}
