/*
 * Follows log lines from NLog::Write to the files of their categories. Write queues a line on the
 * calling thread, and FlushAll or the log thread later moves the queues to disk, rolling a file
 * over when it has passed its limit. Tests that read a file therefore flush first, unless the
 * background thread, the shutdown or the process exit is what they check. The log is one shared
 * instance, so the order of the tests matters: once the shutdown test has run, later tests in the
 * same process work with a log that has been shut down.
 */
#include "src/utils/core/NLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "src/utils/core/NClock.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

class NLogTest : public ::testing::Test {
protected:
    // Reads what is on disk at this moment and does not flush, so lines still queued are not in
    // the result.
    std::string Contents(int category) { return ReadFile(NLog::GetCategoryPath(category)); }

    testsupport::LogFolder mDir;
};

// Most fields have fewer digits than their column, which makes missing zero padding visible: 7 has
// to become 07 and 42 has to become 042.
NSystemTime FixedTime() {
    NSystemTime t;
    t.mYear = 2016;
    t.mMonth = 7;
    t.mDay = 4;
    t.mHour = 13;
    t.mMinute = 5;
    t.mSecond = 9;
    t.mMillisecond = 42;
    return t;
}

}  // namespace

TEST(NSystemTime, FormatsMonthDayYearAndMilliseconds) {
    EXPECT_EQ(FixedTime().Format(), "07/04/2016 13:05:09.042");
}

TEST(NLogLine, LaysOutTimeTagSourceAndMessage) {
    struct Case {
        int level;
        const char* expected;
    };
    // Levels 3 and 4 share a tag, as do 5 and 6. Zero and negative levels still give a complete
    // line, with a label in place of the tag.
    const Case cases[] = {
        {1, "07/04/2016 13:05:09.042 [ERR] NMachine: Turning on vacuum\n"},
        {2, "07/04/2016 13:05:09.042 [WRN] NMachine: Turning on vacuum\n"},
        {3, "07/04/2016 13:05:09.042 [USR] NMachine: Turning on vacuum\n"},
        {4, "07/04/2016 13:05:09.042 [USR] NMachine: Turning on vacuum\n"},
        {5, "07/04/2016 13:05:09.042 [SWD] NMachine: Turning on vacuum\n"},
        {6, "07/04/2016 13:05:09.042 [SWD] NMachine: Turning on vacuum\n"},
        {7, "07/04/2016 13:05:09.042 [DBG] NMachine: Turning on vacuum\n"},
        {0, "07/04/2016 13:05:09.042 (unknown category):  NMachine: Turning on vacuum\n"},
        {-3, "07/04/2016 13:05:09.042 (unknown category):  NMachine: Turning on vacuum\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NLog::FormatLine(FixedTime(), c.level, "NMachine", "Turning on vacuum"),
                  c.expected)
            << "level " << c.level;
    }
}

TEST(NLogLine, CutsTheMessageAt2047Characters) {
    const std::string line = NLog::FormatLine(FixedTime(), 1, "S", std::string(3000, 'm'));
    // Only the message is cut; the prefix and the line feed come on top. Here that is 33 + 2047 +
    // 1 = 2081 characters.
    EXPECT_EQ(line.size(), std::string("07/04/2016 13:05:09.042 [ERR] S: ").size() + 2047 + 1);
}

TEST(NLogFiles, NamesEachCategoryAndItsOlderGeneration) {
    testsupport::LogFolder restoresTheFolder;
    NLog::SetFolder("logs");
    EXPECT_EQ(NLog::GetCategoryPath(NLogCategory::Sys), "logs/sys.log");
    EXPECT_EQ(NLog::GetOlderGenerationPath(NLogCategory::Sys), "logs/sys0.log");
    EXPECT_EQ(NLog::GetCategoryPath(NLogCategory::TestScreen), "logs/test screen.log");
    EXPECT_EQ(NLog::GetRollOverLimitKB(NLogCategory::Tools), 60);
    EXPECT_EQ(NLog::GetRollOverLimitKB(NLogCategory::Dcs), 512);
}

TEST_F(NLogTest, WritesOnlyLevelsUpToSevenAndFormatsInTheCLocale) {
    // Level 8 is the first one past the limit and has to vanish, while 7 is the last one kept.
    NLog::Write("Src", NLogCategory::Cycle, 8, "dropped");
    NLog::Write("Src", NLogCategory::Cycle, 7, "kept %0.2f", 1.5);
    NLog::Write("Src", NLogCategory::Cycle, 4, "%s changing to %d from %d", "speed", 3, 2);
    NLog::Instance().FlushAll();
    const std::string text = Contents(NLogCategory::Cycle);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    const std::regex expected(
        R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} \[DBG\] Src: kept 1\.50\n)"
        R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} \[USR\] Src: speed changing to 3 from 2\n)");
    // regex_match has to cover the whole text, so an extra line fails the test as well. The
    // pattern also demands a point, not a comma, in 1.50.
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(NLogTest, KeepsEachCategorysOrderInItsOwnFileAndCreatesAllFiles) {
    for (int i = 0; i < 5; ++i) {
        NLog::Write("A", NLogCategory::Cycle, 4, "cycle %d", i);
        NLog::Write("B", NLogCategory::Sys, 4, "sys %d", i);
    }
    NLog::Instance().FlushAll();
    const std::string cycle = Contents(NLogCategory::Cycle);
    const std::string sys = Contents(NLogCategory::Sys);
    size_t lastCycle = 0;
    size_t lastSys = 0;
    for (int i = 0; i < 5; ++i) {
        const size_t c = cycle.find("cycle " + std::to_string(i));
        const size_t s = sys.find("sys " + std::to_string(i));
        ASSERT_NE(c, std::string::npos);
        ASSERT_NE(s, std::string::npos);
        EXPECT_GE(c, lastCycle);
        EXPECT_GE(s, lastSys);
        lastCycle = c;
        lastSys = s;
    }
    EXPECT_EQ(cycle.find("sys"), std::string::npos);
    // Lines went to two categories only, yet a flush has to create the files of the others too.
    for (int category = 0; category < NLogCategory::Count; ++category) {
        EXPECT_TRUE(std::filesystem::exists(NLog::GetCategoryPath(category)))
            << "every category's file is opened to learn its size: " << category;
    }
}

TEST_F(NLogTest, RollsOverOnlyAboveTheCategoryLimit) {
    struct Case {
        int category;
        size_t bytes;
        bool rolls;
    };
    // The size counts in whole thousands of bytes and has to exceed the limit. For Tools with its
    // limit of 60, 60999 bytes count as 60 and stay, while 61000 count as 61 and roll over.
    const Case cases[] = {
        {NLogCategory::Tools, 60999, false},
        {NLogCategory::Tools, 61000, true},
        {NLogCategory::Sys, 512999, false},
        {NLogCategory::Sys, 513000, true},
    };
    for (const Case& c : cases) {
        const std::string path = NLog::GetCategoryPath(c.category);
        const std::string older = NLog::GetOlderGenerationPath(c.category);
        WriteFile(path, std::string(c.bytes, 'x'));
        WriteFile(older, "previous generation");
        // The size is checked before the line is written, so after a roll-over the new line is the
        // first of the new file and the older generation holds exactly the old bytes.
        NLog::Write("S", c.category, 4, "new line");
        NLog::Instance().FlushAll();
        const std::string now = ReadFile(path);
        if (c.rolls) {
            EXPECT_EQ(ReadFile(older), std::string(c.bytes, 'x')) << c.bytes;
            EXPECT_EQ(now.substr(now.size() - 9), "new line\n");
            EXPECT_LT(now.size(), 100u) << "a new file begins";
        } else {
            EXPECT_EQ(ReadFile(older), "previous generation") << c.bytes;
            EXPECT_EQ(now.substr(0, c.bytes), std::string(c.bytes, 'x'));
        }
    }
}

TEST_F(NLogTest, AFileThatCannotRollOverStartsAnewInsteadOfGrowing) {
    const std::string path = NLog::GetCategoryPath(NLogCategory::Tools);
    const std::string older = NLog::GetOlderGenerationPath(NLogCategory::Tools);
    WriteFile(path, std::string(70000, 'x'));
    // A folder in the place of the older generation makes the rename fail.
    std::filesystem::create_directory(older);
    // The file inside keeps the folder from being removed as an empty one, which could clear the
    // way for the rename.
    WriteFile(older + "/keep", "x");
    NLog::Write("S", NLogCategory::Tools, 4, "after");
    NLog::Instance().FlushAll();
    const std::string now = ReadFile(path);
    // When the rename fails, the 70000 old bytes are given up, so that the file stays bounded.
    EXPECT_LT(now.size(), 100u);
    EXPECT_NE(now.find("after"), std::string::npos);
}

TEST_F(NLogTest, DeleteCategoryFileRemovesOnlyThatFile) {
    NLog::Write("S", NLogCategory::Dcs, 4, "host");
    NLog::Write("S", NLogCategory::Sys, 4, "sys");
    NLog::Instance().FlushAll();
    NLog::DeleteCategoryFile(NLogCategory::Dcs);
    EXPECT_FALSE(std::filesystem::exists(NLog::GetCategoryPath(NLogCategory::Dcs)));
    EXPECT_TRUE(std::filesystem::exists(NLog::GetCategoryPath(NLogCategory::Sys)));
}

TEST_F(NLogTest, TheLogThreadWritesWithinItsPeriod) {
    NLog::Write("S", NLogCategory::Comm, 4, "background");
    const uint32_t start = GetMilliseconds();
    // Nothing calls FlushAll here, so only the log thread can bring the line to disk. The loop
    // ends as soon as text appears and gives up after 10 s on the clock.
    while (Contents(NLogCategory::Comm).empty() && GetElapsedMilliseconds(start) < 10000) {
        NThread::Sleep(20);
    }
    EXPECT_NE(Contents(NLogCategory::Comm).find("background"), std::string::npos);
}

namespace {

// The indexes of the lines "<tag> <index>" of the text, in the order they stand.
std::vector<int> Indexes(const std::string& text, const std::string& tag) {
    std::vector<int> found;
    // The colon and space that end the source are part of the marker, so the tag is found only at
    // the start of a message.
    const std::string marker = ": " + tag + " ";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        found.push_back(std::atoi(text.c_str() + at + marker.size()));
    }
    return found;
}

std::vector<int> Range(int count, int step = 1) {
    std::vector<int> all;
    for (int i = 0; i < count; i += step) {
        all.push_back(i);
    }
    return all;
}

}  // namespace

// These run before the log is shut down below: they are about the queue of a running log.
TEST_F(NLogTest, AThreadThatOutrunsItsQueueLosesNoLineAndKeepsTheirOrder) {
    // Many buffers of one thread's queue, written with no pause; spread over the categories
    // with the larger limit, so that no file rolls over meanwhile.
    std::vector<int> categories;
    for (int category = 0; category < NLogCategory::Count; ++category) {
        if (NLog::GetRollOverLimitKB(category) >= 512) {
            categories.push_back(category);
        }
    }
    // Reckons 64 bytes a line: about eight queue buffers of text in total, shared out evenly among
    // the chosen categories and rounded down.
    const auto perCategory = static_cast<int>(8 * NLog::kQueueBufferBytes / 64 / categories.size());
    for (int i = 0; i < perCategory; ++i) {
        for (const int category : categories) {
            NLog::Write("S", category, 4, "line %d", i);
        }
    }
    NLog::Instance().FlushAll();
    for (const int category : categories) {
        EXPECT_EQ(Indexes(Contents(category), "line"), Range(perCategory)) << category;
    }
}

TEST_F(NLogTest, ABurstLargerThanTheFileLimitReachesItsFilesInOrderAndRollsThemOver) {
    // Three times the log thread's text of one category, taken in a single flush: it goes out
    // in pieces, each file rolling over as it passes its limit. The two generations end with the
    // burst's last lines, in order, and neither grows past the limit by more than a piece.
    const std::string padding(200, 'p');
    const int count = static_cast<int>(3 * NLog::kFileChunkBytes / 256);
    for (int i = 0; i < count; ++i) {
        NLog::Write("S", NLogCategory::Sys, 4, "line %d %s", i, padding.c_str());
    }
    NLog::Instance().FlushAll();
    const std::string older = ReadFile(NLog::GetOlderGenerationPath(NLogCategory::Sys));
    const std::string current = Contents(NLogCategory::Sys);
    const size_t bound = 1000 * NLog::GetRollOverLimitKB(NLogCategory::Sys) + NLog::kFileChunkBytes;
    EXPECT_LE(older.size(), bound);
    EXPECT_LE(current.size(), bound);
    // The older generation comes first, because its lines were written before those of the current
    // file.
    const std::vector<int> kept = Indexes(older + current, "line");
    ASSERT_FALSE(kept.empty());
    std::vector<int> tail;
    // Early lines may be gone, since each roll-over replaces the older generation. From the first
    // kept index on, every line up to count - 1 has to be there once: 40, 41, 43 would fail for
    // the missing 42.
    for (int i = kept.front(); i < count; ++i) {
        tail.push_back(i);
    }
    EXPECT_EQ(kept, tail);
}

TEST_F(NLogTest, ALineTooLongForTheQueueKeepsItsPlaceAmongTheOthers) {
    const std::string longSource(NLog::kQueueBufferBytes + 16, 's');
    for (int i = 0; i < 6; ++i) {
        NLog::Write(i == 3 ? longSource : std::string("S"), NLogCategory::Parts, 4, "line %d", i);
    }
    NLog::Instance().FlushAll();
    const std::string text = Contents(NLogCategory::Parts);
    EXPECT_EQ(Indexes(text, "line"), Range(6));
    EXPECT_NE(text.find(longSource + ": line 3\n"), std::string::npos);
}

TEST_F(NLogTest, ConcurrencyLinesOfThreadsThatFollowOneAnotherStayInTheirOrder) {
    // Each thread has a queue of its own; the file still shows the lines in the order of the
    // calls.
    constexpr int kThreads = 40;
    for (int t = 0; t < kThreads; ++t) {
        std::thread([t] {
            NLog::Write("S", NLogCategory::Io, 4, "step %d", 2 * t);
            // The join right after this ends the thread before the next one starts, which fixes
            // the order of the calls. It also means that queued lines have to outlive their thread
            // until a flush takes them.
            NLog::Write("S", NLogCategory::Io, 4, "step %d", 2 * t + 1);
        }).join();
        // Flushes after threads 3, 10, 17, 24, 31 and 38, so most flushes have to merge the queues
        // of seven finished threads.
        if (t % 7 == 3) {
            NLog::Instance().FlushAll();
        }
    }
    NLog::Instance().FlushAll();
    EXPECT_EQ(Indexes(Contents(NLogCategory::Io), "step"), Range(2 * kThreads));
}

TEST_F(NLogTest, ShutdownWritesQueuedLinesAndLaterLinesStillArrive) {
    NLog::Write("S", NLogCategory::Init, 4, "queued before exit");
    NLog::Instance().Shutdown();
    EXPECT_NE(Contents(NLogCategory::Init).find("queued before exit"), std::string::npos);
    // No flush follows, so after Shutdown a line has to be in its file by the time Write returns.
    NLog::Write("S", NLogCategory::Init, 4, "from a static destructor");
    EXPECT_NE(Contents(NLogCategory::Init).find("from a static destructor"), std::string::npos);
}

TEST_F(NLogTest, LinesQueuedAtExitAreWritten) {
    // The log thread already runs here; a plain fork would leave the child without it.
    // The child starts afresh in the same data folder, so the folder is named, not made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = std::filesystem::current_path().string() + "/exit-logs";
    std::filesystem::create_directories(folder);
    // The child leaves through std::exit without flushing, so the line depends on the clean-up
    // that a normal exit runs. The empty pattern accepts whatever the child prints.
    EXPECT_EXIT(
        {
            NLog::SetFolder(folder);
            NLog::Write("S", NLogCategory::Sys, 4, "last words");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(ReadFile(folder + "/sys.log").find("last words"), std::string::npos);
}

TEST_F(NLogTest, ConcurrencyManyWritersLoseNoLine) {
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                NLog::Write("W", NLogCategory::Throughput, 4, "t%d line %d", t, i);
            }
        });
    }
    // Flushing while the writers still run makes queues be emptied in the middle of being filled,
    // where a line could get lost or doubled.
    for (int i = 0; i < 20; ++i) {
        NLog::Instance().FlushAll();
        NThread::Sleep(1);
    }
    for (auto& w : writers) {
        w.join();
    }
    // Only after the joins has each Write returned, so this flush catches all that is left, and
    // the count has to be exactly 8 * 500 = 4000.
    NLog::Instance().FlushAll();
    const std::string text = Contents(NLogCategory::Throughput);
    size_t lines = 0;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t) {
        size_t last = 0;
        for (int i = 0; i < kLines; i += 97) {
            const size_t at =
                text.find("t" + std::to_string(t) + " line " + std::to_string(i) + "\n");
            ASSERT_NE(at, std::string::npos);
            EXPECT_GE(at, last) << "a writer's lines keep their order";
            last = at;
        }
    }
}
