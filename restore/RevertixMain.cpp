// The restore program: Tarvo starts it in the data folder with a backup archive's path and ends.
// It waits until Tarvo has let go of the data folder, unpacks the archive there and starts Tarvo
// again (from its own folder) with "/restored". A refused archive, or one that fails on the way,
// changes nothing, and Tarvo is started all the same, without "/restored". What it did (restored,
// or not and why, or partly) it leaves in the data folder's "logs/restore.txt", which Tarvo's next
// start shows and logs.

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "restore/Restore.h"

namespace {

constexpr unsigned kWaitForTarvoMs = 60000;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: Revertix <backup archive>\n");
        return 2;
    }
    const std::string dataFolder = std::filesystem::current_path().string();
    const int lock = NRestore::WaitForInstanceLock(dataFolder, kWaitForTarvoMs);
    if (lock < 0) {
        std::fprintf(stderr, "Tarvo still runs in %s; nothing was restored.\n", dataFolder.c_str());
        return 3;
    }
    std::string error;
    NRestore::TOutcome outcome;
    const bool restored = NRestore::Extract(argv[1], dataFolder, error, {}, &outcome);
    const std::string report = NRestore::Describe(argv[1], restored, outcome, error);
    std::fprintf(stderr, "%s\n", report.c_str());
    for (const std::string& name : outcome.leftOut) {
        std::fprintf(stderr, "Left out (no file a restore puts back): %s\n", name.c_str());
    }
    if (!NRestore::WriteReport(dataFolder, report)) {
        std::fprintf(stderr, "Cannot write %s in %s.\n", NRestore::kReportFile, dataFolder.c_str());
    }
    ::close(lock);
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return 4;
    }
    const std::string tarvo =
        (std::filesystem::path(std::string(self, static_cast<size_t>(length))).parent_path() /
         "Tarvo")
            .string();
    char restoredSwitch[] = "/restored";
    char* tarvoArgv[] = {const_cast<char*>(tarvo.c_str()), restored ? restoredSwitch : nullptr,
                         nullptr};
    ::execv(tarvo.c_str(), tarvoArgv);
    std::fprintf(stderr, "Cannot start %s.\n", tarvo.c_str());
    return restored ? 5 : 6;
}
