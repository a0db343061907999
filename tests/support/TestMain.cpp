// The one main of every test program. Each program runs in a fresh data folder of its own (the
// program works in its current folder, so files a test writes by relative path land there, never
// in the build tree), logs into that folder's "logs", and every test starts with the program
// clock at normal speed. The folder is removed when the program ends.
//
// The program and every simulator it starts share one simulated time (platform/simtime): a page
// in the data folder, made here and named in the environment the simulators inherit. It holds
// while a periodic thread of the rig falls behind, so a loaded machine runs the tests slower,
// never wrong. This program's main thread is a thread of the rig: with auto-advance (which a
// rig's simulator turns on, and each test starts without) the time jumps only while it waits.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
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
// Names a file to which each test program adds a line of its figures of the shared time, which
// the test command sums up per program at the end of a run.
constexpr const char* kTimeReportVariable = "TARVO_SIMTIME_REPORT";

// Says how much simulated time the program covered in how much real time, with the jumps of
// auto-advance and the holds for late threads; and which late threads were passed over (each is
// a place where the rig could have gone wrong under load).
void ReportSharedTime(int64_t startSimMicros, std::chrono::steady_clock::time_point startReal) {
    const simtime::Statistics s = simtime::ReadStatistics();
    const double realS =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startReal).count();
    const double simS = static_cast<double>(simtime::NowMicros() - startSimMicros) / 1e6;
    std::fprintf(stderr,
                 "shared time: %.1f simulated s in %.1f real s, %llu jumps (%.1f simulated s), "
                 "%llu holds\n",
                 simS, realS, static_cast<unsigned long long>(s.jumps),
                 static_cast<double>(s.jumpedSimMicros) / 1e6,
                 static_cast<unsigned long long>(s.holds));
    const char* report = std::getenv(kTimeReportVariable);
    if (report != nullptr && *report != '\0') {
        // One short line in append mode: the lines of programs that end together do not mix.
        if (FILE* out = std::fopen(report, "a")) {
            std::error_code ec;
            const std::string program =
                std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
            // The tests it ran come last, so a run's report shows which ones cover the time.
            const std::string filter = GTEST_FLAG_GET(filter);
            std::fprintf(out, "%s %.3f %.3f %llu %llu %s\n", program.c_str(), simS, realS,
                         static_cast<unsigned long long>(s.jumps),
                         static_cast<unsigned long long>(s.holds), filter.c_str());
            std::fclose(out);
        }
    }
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
    void OnTestStart(const testing::TestInfo&) override {
        NUtils::NClock::SetSpeed(1.0);
        simtime::SetAutoAdvance(false);
    }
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
    const bool ownPage = std::getenv(simtime::kEnvironmentVariable) == nullptr;
    if (ownPage) {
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
    const int64_t startSimMicros = simtime::NowMicros();
    const auto startReal = std::chrono::steady_clock::now();
    int result = 0;
    {
        const simtime::RigThread testThread("test");
        result = RUN_ALL_TESTS();
    }
    if (ownPage && !GTEST_FLAG_GET(list_tests))
        ReportSharedTime(startSimMicros, startReal);

    // Stop the log thread before the folder goes, so it cannot make the log folder again while
    // the folder is being removed; lines logged later find no folder, which the log tolerates.
    NLog::Instance().Shutdown();
    std::filesystem::current_path("/", ec);
    return result;
}
