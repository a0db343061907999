// The one main of every test program. Each program runs in a fresh data folder of its own (the
// program works in its current folder, so files a test writes by relative path land there, never
// in the build tree), logs into that folder's "logs", and every test starts with the program
// clock at normal speed. The folder is removed when the program ends.
//
// The program and every simulator it starts share one simulated time (platform/simtime): a page
// in the data folder, made here and named in the environment the simulators inherit. It holds
// while a periodic thread of the rig falls behind, so a loaded machine runs the tests slower,
// never wrong.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/simtime/SimTime.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NLog.h"
#include "support/RigTime.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kDataFolderVariable = "TARVO_TEST_DATA_FOLDER";

// Says how often the shared time waited for a late thread, and which were passed over (each is
// a place where the rig could have gone wrong under load).
void ReportSharedTime() {
    const simtime::Statistics s = simtime::ReadStatistics();
    if (s.passedOver > 0) {
        std::fprintf(stderr,
                     "shared time: held %llu times for %.0f real ms; %llu late threads passed "
                     "over after %.0f ms (last: %s)\n",
                     static_cast<unsigned long long>(s.holds), s.heldRealMs,
                     static_cast<unsigned long long>(s.passedOver),
                     testsupport::kRigHoldLimitRealMs, s.lastPassedOver.c_str());
    }
}

// Puts the clock back to real time before each test, so a test that raised its speed cannot
// shorten another test's waits.
class ClockReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { NUtils::NClock::SetSpeed(1.0); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);

    // A death test run in "threadsafe" style starts this program again as its child: the child
    // works in its parent's folder, which the parent removes.
    std::optional<testsupport::TempDir> ownFolder;
    std::string folder;
    if (const char* inherited = std::getenv(kDataFolderVariable)) {
        folder = inherited;
    } else {
        ownFolder.emplace();
        folder = ownFolder->Path();
        ::setenv(kDataFolderVariable, folder.c_str(), 1);
    }
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec) {
        std::fprintf(stderr, "cannot enter the test data folder %s: %s\n", folder.c_str(),
                     ec.message().c_str());
        return 2;
    }
    if (std::getenv(simtime::kEnvironmentVariable) == nullptr) {
        std::string error;
        if (!simtime::CreatePage(folder + "/simtime.page", 1.0, testsupport::kRigHoldLimitRealMs,
                                 error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    std::filesystem::create_directories(NFolders::kLogs, ec);
    NLog::SetFolder(folder + "/" + NFolders::kLogs);

    testing::UnitTest::GetInstance()->listeners().Append(new ClockReset);
    const int result = RUN_ALL_TESTS();
    ReportSharedTime();

    // Stop the log thread before the folder goes, so it cannot make the log folder again while
    // the folder is being removed; lines logged later find no folder, which the log tolerates.
    NLog::Instance().Shutdown();
    std::filesystem::current_path("/", ec);
    return result;
}
