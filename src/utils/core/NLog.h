#pragma once
// The program-wide log. A call builds its line in memory and queues it; the "Log system" thread
// appends the queued lines once a second to one file per category under "logs/", rolling each
// file over to a single older generation when it grows too large. No line is dropped for
// waiting: writers never wait for the disk, and lines still queued at exit are written.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "src/utils/core/NSemaphore.h"
#include "src/utils/core/NThread.h"

// The name under which an object logs.
class NLogSource {
public:
    NLogSource(const char* name) : mName(name != nullptr ? name : "") {}  // NOLINT: implicit
    NLogSource(const std::string& name) : mName(name) {}                  // NOLINT: implicit
    const std::string& GetName() const { return mName; }

private:
    std::string mName;
};

// Log categories; each has its own file.
namespace NLogCategory {
inline constexpr int Init = 0;
inline constexpr int Cycle = 1;
inline constexpr int Params = 2;
inline constexpr int Comm = 3;
inline constexpr int Sys = 4;
inline constexpr int Dcs = 5;
inline constexpr int Tpl = 6;
inline constexpr int Ui = 7;
inline constexpr int Automation = 8;
inline constexpr int Throughput = 9;
inline constexpr int Tools = 10;
inline constexpr int Blockless = 11;
inline constexpr int Registry = 12;
inline constexpr int TestScreen = 13;
inline constexpr int Robot = 14;
inline constexpr int Parts = 15;
inline constexpr int Io = 16;
inline constexpr int Count = 17;
}  // namespace NLogCategory

// The local date and time.
class NSystemTime {
public:
    uint32_t mYear = 0;
    uint32_t mMonth = 0;
    uint32_t mDayOfWeek = 0;
    uint32_t mDay = 0;
    uint32_t mHour = 0;
    uint32_t mMinute = 0;
    uint32_t mSecond = 0;
    uint32_t mMillisecond = 0;

    virtual ~NSystemTime() = default;

    // The current local time.
    static NSystemTime Current();
    // "MM/DD/YYYY hh:mm:ss.mmm"
    std::string Format() const;
};

class NLog : public NThread {
public:
    static constexpr int kMaxLevel = 7;
    static constexpr size_t kMaxMessageLength = 2047;
    static constexpr uint32_t kFlushPeriodMs = 1000;

    struct NLogRecord {
        int category;
        std::string line;
    };

    // The single log, created and started on first use. It is never destroyed: at exit the
    // queued lines are written, and lines logged later still (by other static objects) are
    // written at once.
    static NLog& Instance();

    // Formats and queues one line. Never reports failure to the caller.
    static void Write(const NLogSource& source, int category, int level, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    // Appends the queued lines of every category to their files now.
    void FlushAll();

    // Writes everything queued and stops the log thread; lines logged afterwards are written
    // at once by the caller. Called at exit.
    void Shutdown();

    // Deletes the file of one category.
    static void DeleteCategoryFile(int category);

    // The folder of the log files, "logs" in the current folder unless set (tests set their own).
    static void SetFolder(const std::string& folder);
    static std::string GetFolder();
    static const char* GetCategoryName(int category);
    static std::string GetCategoryPath(int category);
    static std::string GetOlderGenerationPath(int category);
    // The roll-over limit of a category in thousands of bytes.
    static int64_t GetRollOverLimitKB(int category);

    // One finished line: time, tag, source, message, line feed.
    static std::string FormatLine(const NSystemTime& time, int level, const std::string& source,
                                  const std::string& message);
    static const char* GetLevelTag(int level);

protected:
    void Run() override;
    void Wake() override;

private:
    NLog();

    void Queue(int category, std::string line);
    void WriteCategory(int category, const std::vector<NLogRecord>& records);

    // guards mQueue and mSynchronous
    std::mutex mQueueLock;
    std::vector<NLogRecord> mQueue;
    bool mSynchronous = false;

    // held by whoever writes files, so lines of a category reach its file in queue order
    std::mutex mFlushLock;
    NSemaphore mWakeSignal{"Log wake", 0, 1};
    std::atomic<bool> mStopping{false};
};
