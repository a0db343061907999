// The restore program: Tarvo starts it in the data folder with a backup archive's path and ends.
// It waits until Tarvo has let go of the data folder, unpacks the archive there and starts Tarvo
// again (from its own folder) with "/restored". A refused archive, or one that fails on the way,
// changes nothing, and Tarvo is started all the same, without "/restored".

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
    if (restored) {
        std::fprintf(stderr, "Restored %zu files of %s.\n", outcome.restored.size(), argv[1]);
        for (const std::string& name : outcome.leftOut) {
            std::fprintf(stderr, "Left out (no file a restore puts back): %s\n", name.c_str());
        }
    } else if (outcome.partly) {
        std::fprintf(stderr, "%s; the backup was only partly restored.\n", error.c_str());
    } else {
        std::fprintf(stderr, "%s; the backup was not restored.\n", error.c_str());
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
