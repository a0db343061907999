// The log file: names, daily files, the size limit, and nothing lost at the end.

#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/base/vdl_LogFile.h"

using namespace Corvan;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Clock = std::chrono::system_clock;

namespace {

Clock::time_point Local(int y, int m, int d, int h = 12) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&tm));
}

struct FakeNow {
    explicit FakeNow(Clock::time_point* now) {
        tVdl_LogFile::SetTimeSource([now] { return *now; });
    }
    ~FakeNow() { tVdl_LogFile::SetTimeSource(nullptr); }
};

}  // namespace

TEST(tVdl_LogFile, DailyFilesCarryTheDateAndOldOnesAreDeleted) {
    Clock::time_point now = Local(2024, 3, 21);
    FakeNow fake(&now);
    const std::string folder = (std::filesystem::current_path() / "log-daily").string();
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/2024_03_10_Log_A.txt") << "old\n";   // 11 days back
    std::ofstream(folder + "/2024_03_11_Log_A.txt") << "keep\n";  // 10 days back
    tVdl_LogFile log;
    log.SetPath(folder);
    log.SetFileNameSuffix("A");
    log.SetAutoDeleteDayCount(10);
    log.SetAddDateTime(false);
    log.Open();
    log.Add("first");
    EXPECT_EQ(ReadFile(folder + "/2024_03_21_Log_A.txt"), "first\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/2024_03_10_Log_A.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/2024_03_11_Log_A.txt"));
    now = Local(2024, 3, 22, 0);
    log.Add("after midnight");
    EXPECT_EQ(ReadFile(folder + "/2024_03_22_Log_A.txt"), "after midnight\r\n");
}

TEST(tVdl_LogFile, TheSizeLimitKeepsTheNewestWholeLines) {
    const std::string folder = (std::filesystem::current_path() / "log-size").string();
    tVdl_LogFile log;
    log.SetPath(folder);
    log.SetDailyLogFile(false);
    log.SetAddDateTime(false);
    log.SetMaxSize(100);
    log.Open();
    for (int i = 0; i < 20; ++i)
        log.Add("line " + std::to_string(10 + i));  // 9 bytes each
    const std::string text = ReadFile(folder + "/Log.txt");
    EXPECT_LT(text.size(), 100u);
    EXPECT_EQ(text.rfind("line 29\r\n"), text.size() - 9);
    EXPECT_EQ(text.substr(0, 5), "line ") << "starts with a whole line";
}

TEST(tVdl_LogFile, TimeStampsReadBack) {
    const auto t = Local(2024, 3, 21, 14) + std::chrono::minutes(5) + std::chrono::seconds(9) +
                   std::chrono::milliseconds(123);
    const std::string text = tVdl_LogFile::GetDateTimeForLogEntry(t);
    EXPECT_EQ(text, "21.03.2024 14:05:09 (123)");
    EXPECT_EQ(tVdl_LogFile::GetDateTime(text), t);
    EXPECT_EQ(tVdl_LogFile::GetDateTimeForLogEntry(Local(2024, 3, 21, 0)), "21.03.2024");
    EXPECT_THROW(tVdl_LogFile::GetDateTime("yesterday"), std::invalid_argument);
}

TEST(LogFileConcurrency, EntriesOfSeveralThreadsAndTheLastBufferAreAllWritten) {
    const std::string folder = (std::filesystem::current_path() / "log-threads").string();
    {
        tVdl_LogFile log;
        log.SetPath(folder);
        log.SetDailyLogFile(false);
        log.SetAddDateTime(false);
        log.SetFileSaveMode(tLogFileSaveMode::lfsm_none);  // written at the end only
        log.Open();
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w) {
            writers.emplace_back([&log, w] {
                for (int i = 0; i < 200; ++i)
                    log.Add("w" + std::to_string(w));
            });
        }
        for (auto& t : writers)
            t.join();
    }  // the destructor writes the buffer
    const std::string text = ReadFile(folder + "/Log.txt");
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 800u);
}

TEST(tVdl_LogFile, AHandlerOfANewFileMayAddHeaderLines) {
    const std::string folder = (std::filesystem::current_path() / "log-header").string();
    tVdl_LogFile log;
    log.SetPath(folder);
    log.SetDailyLogFile(false);
    log.SetAddDateTime(false);
    log.SetOnCreateNewLogFile([](tVdl_LogFile& l) { l.Add("header"); });
    log.Open();
    log.Add("entry");
    EXPECT_EQ(ReadFile(folder + "/Log.txt"), "header\r\nentry\r\n");
}
