#pragma once
// The program-wide log. A call builds its line in memory and queues it; the "Log system" thread
// appends the queued lines once a second to one file per category under "logs/", rolling each
// file over to a single older generation when it grows too large. No line is dropped for
// waiting: writers never wait for the disk, and lines still queued at exit are written.
//
// Writers never wait for each other either: each thread queues its lines in buffers of its own,
// made in advance, that only the log thread empties and hands back (it is woken early when a
// thread fills one). A thread that outruns the log thread is given another buffer rather than
// wait. Every line takes a number from one counter as it is queued, and the log thread writes
// the lines of all threads in the order of their numbers, so that a category's file keeps the
// order in which the calls were made.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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
    // The buffers of a writing thread's queue, in bytes; the log thread is woken each time a
    // thread begins a new one. A thread keeps kSpareBuffers of them ready besides the one it
    // fills.
    static constexpr size_t kQueueBufferBytes = size_t{256} << 10;
    static constexpr size_t kSpareBuffers = 3;
    // Buffers the log thread keeps made for threads that run out of their own.
    static constexpr size_t kReadyBuffers = 8;
    // The most text of one category held by the log thread before it goes to the file.
    static constexpr size_t kFileChunkBytes = size_t{1} << 20;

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

    // A writing thread's queue (public only so that the thread's own pointer to it can name it).
    class NLineQueue;

protected:
    void Run() override;
    void Wake() override;

private:
    // A line on its way to the files: its number, its category, its text.
    struct NQueuedLine {
        uint64_t sequence;
        int category;
        std::string_view text;
    };

    // Lines kept one by one on the heap: those too long for a queue's buffer, and those of a
    // thread past the end of its own objects.
    class NOverflow {
    public:
        struct NLine {
            uint64_t sequence;
            NLogRecord record;
        };
        void Push(std::atomic<uint64_t>& nextSequence, int category, std::string_view line);
        // Moves the lines numbered below the limit to `taken`.
        void Take(uint64_t limit, std::vector<NLine>& taken);

    private:
        // guards mLines
        std::mutex mLock;
        std::vector<NLine> mLines;
    };

    NLog();

    void Queue(int category, std::string_view line);
    // The calling thread's queue, made and registered on its first line; null once the thread's
    // own objects are being destroyed at its end.
    NLineQueue* QueueOfThisThread();
    void WakeEarly();
    // Appends a flush's text of one category to its file, rolling it over first when too large.
    void WriteCategory(int category, const std::string& text);

    // Numbers the lines in the order they are queued.
    std::atomic<uint64_t> mNextSequence{0};

    // guards mQueues (the queues of the threads that log; a queue's content is its own business)
    std::mutex mQueuesLock;
    std::vector<std::shared_ptr<NLineQueue>> mQueues;

    NOverflow mOverflow;
    // Set by Shutdown: from then on each caller writes its own line at once.
    std::atomic<bool> mSynchronous{false};

    // held by whoever empties the queues and writes files, so that one flush at a time takes
    // lines and a category's lines reach its file in their order; guards the buffers below,
    // kept from flush to flush
    std::mutex mFlushLock;
    std::vector<std::vector<NQueuedLine>> mSources;
    std::vector<NOverflow::NLine> mOverflowTaken;
    std::vector<std::string> mFileText;

    NSemaphore mWakeSignal{"Log wake", 0, 1};
    // set by a writer that woke the log thread early, cleared as the flush begins
    std::atomic<bool> mWakePending{false};
    std::atomic<bool> mStopping{false};
};
